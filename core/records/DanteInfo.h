/*
 * Holds a device's Dante status as a plain value that can be copied and assigned whole. The
 * setters store what they are given without a range check and return 0, so their result carries no
 * information. A new object starts from the initialisers beside the private fields, and Reset()
 * goes back to the same values by building a new object. Those initialisers are therefore the one
 * place that decides what an unqueried device looks like. The fields are independent of each
 * other: setting one never adjusts another.
 */
#pragma once

#include <QString>

// The Dante status of a device as the facade's queries deliver it.
class DanteInfo
{
public:
    // Back to the defaults, all but the device name and the product type.
    void Reset();

    QString GetDeviceName() const { return m_deviceName; }
    int SetDeviceName(const QString &name) { m_deviceName = name; return 0; }

    // The receive flow count, its maximum and the multicast and unicast counts are stored
    // separately; nothing here derives the count from its two parts or holds it under the maximum.
    int GetRxFlowNum() const { return m_rxFlowNum; }
    int SetRxFlowNum(int v) { m_rxFlowNum = v; return 0; }
    int GetRxFlowMax() const { return m_rxFlowMax; }
    int SetRxFlowMax(int v) { m_rxFlowMax = v; return 0; }
    int GetRxFlowMulticast() const { return m_rxFlowMulticast; }
    int SetRxFlowMulticast(int v) { m_rxFlowMulticast = v; return 0; }
    int GetRxFlowUnicast() const { return m_rxFlowUnicast; }
    int SetRxFlowUnicast(int v) { m_rxFlowUnicast = v; return 0; }

    // The transmit side follows the same rule as the receive side: four independent numbers, each
    // kept as delivered.
    int GetTxFlowNum() const { return m_txFlowNum; }
    int SetTxFlowNum(int v) { m_txFlowNum = v; return 0; }
    int GetTxFlowMax() const { return m_txFlowMax; }
    int SetTxFlowMax(int v) { m_txFlowMax = v; return 0; }
    int GetTxFlowMulticast() const { return m_txFlowMulticast; }
    int SetTxFlowMulticast(int v) { m_txFlowMulticast = v; return 0; }
    int GetTxFlowUnicast() const { return m_txFlowUnicast; }
    int SetTxFlowUnicast(int v) { m_txFlowUnicast = v; return 0; }

    int GetSampleRate() const { return m_sampleRate; }
    int SetSampleRate(int v) { m_sampleRate = v; return 0; }
    int GetBitDepth() const { return m_bitDepth; }
    int SetBitDepth(int v) { m_bitDepth = v; return 0; }
    int GetLatency() const { return m_latency; }
    int SetLatency(int v) { m_latency = v; return 0; }

    int GetPriIfSpeed() const { return m_priIfSpeed; }
    int SetPriIfSpeed(int v) { m_priIfSpeed = v; return 0; }
    int GetPriIfLink() const { return m_priIfLink; }
    int SetPriIfLink(int v) { m_priIfLink = v; return 0; }
    int GetSecIfSpeed() const { return m_secIfSpeed; }
    int SetSecIfSpeed(int v) { m_secIfSpeed = v; return 0; }
    int GetSecIfLink() const { return m_secIfLink; }
    int SetSecIfLink(int v) { m_secIfLink = v; return 0; }

    // Stored as given, with no clamping and no unit attached, so a reader has to know the scale
    // the query uses.
    int GetTxUtilization() const { return m_txUtilization; }
    int SetTxUtilization(int v) { m_txUtilization = v; return 0; }
    int GetTxErrors() const { return m_txErrors; }
    int SetTxErrors(int v) { m_txErrors = v; return 0; }
    int GetRxUtilization() const { return m_rxUtilization; }
    int SetRxUtilization(int v) { m_rxUtilization = v; return 0; }
    int GetRxErrors() const { return m_rxErrors; }
    int SetRxErrors(int v) { m_rxErrors = v; return 0; }

    int GetInterfaceMode() const { return m_interfaceMode; }
    int SetInterfaceMode(int v) { m_interfaceMode = v; return 0; }
    bool GetMuted() const { return m_muted; }
    int SetMuted(bool v) { m_muted = v; return 0; }
    bool GetClockLocked() const { return m_clockLocked; }
    int SetClockLocked(bool v) { m_clockLocked = v; return 0; }
    int GetPullUpDown() const { return m_pullUpDown; }
    int SetPullUpDown(int v) { m_pullUpDown = v; return 0; }

    QString GetProductType() const { return m_productType; }
    int SetProductType(const QString &type) { m_productType = type; return 0; }

private:
    // Carried over by Reset(), so the device can still be named after its status is cleared.
    QString m_deviceName;
    // A stored 0 looks the same as the default here, so these counts alone do not tell whether a
    // query has filled them.
    int m_rxFlowNum = 0, m_rxFlowMax = 0, m_rxFlowMulticast = 0, m_rxFlowUnicast = 0;
    int m_txFlowNum = 0, m_txFlowMax = 0, m_txFlowMulticast = 0, m_txFlowUnicast = 0;
    int m_sampleRate = 0, m_bitDepth = 0, m_latency = 0;
    // The speeds start at -1, which keeps "not set" apart from a stored 0; the link fields start
    // at 0 instead.
    int m_priIfSpeed = -1, m_priIfLink = 0, m_secIfSpeed = -1, m_secIfLink = 0;
    int m_txUtilization = 0, m_txErrors = 0, m_rxUtilization = 0, m_rxErrors = 0;
    // Starts at -1, so 0 stays usable as a real mode.
    int m_interfaceMode = -1;
    bool m_muted = false;
    // Starts true, unlike the muted flag: before a query, and again after Reset(), the clock reads
    // as locked.
    bool m_clockLocked = true;
    int m_pullUpDown = -1;
    // The second text that Reset() carries over.
    QString m_productType;
};
