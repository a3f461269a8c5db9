// CModelInfo: the Dante record setters of the queries, the name jobs and the
// Dante event handling.

#include "CModelInfo.h"

#include <QDateTime>

namespace {

// Writes Dante data into the device records, which are kept per MAC. Both full setters and the
// product type setter go through UpdateDanteInfo, which changes a copy of the stored data in a
// callback and puts it back under m_deviceMutex, so concurrent setters cannot overwrite each
// other's fields. A query's readings are first turned into a whole DanteInfo here, outside that
// lock.
DanteInfo FromReadings(const QString &name, const CModelInfo::DanteReadings &r)
{
    DanteInfo info;
    info.SetDeviceName(name);
    // The flow arrays hold the maximum first and the number second: {32, 5, 1, 4} gives max 32,
    // num 5, multicast 1, unicast 4.
    info.SetRxFlowNum(r.rxFlow[1]);
    info.SetRxFlowMax(r.rxFlow[0]);
    info.SetRxFlowMulticast(r.rxFlow[2]);
    info.SetRxFlowUnicast(r.rxFlow[3]);
    info.SetTxFlowNum(r.txFlow[1]);
    info.SetTxFlowMax(r.txFlow[0]);
    info.SetTxFlowMulticast(r.txFlow[2]);
    info.SetTxFlowUnicast(r.txFlow[3]);
    info.SetSampleRate(r.sampleRate);
    info.SetBitDepth(r.bitDepth);
    info.SetLatency(r.latency);
    info.SetTxUtilization(r.portStatus[0]);
    info.SetTxErrors(r.portStatus[1]);
    info.SetRxUtilization(r.portStatus[2]);
    info.SetRxErrors(r.portStatus[3]);
    info.SetInterfaceMode(r.mode[0]);
    info.SetPriIfSpeed(r.mode[1]);
    info.SetPriIfLink(r.mode[2]);
    info.SetSecIfSpeed(r.mode[3]);
    info.SetSecIfLink(r.mode[4]);
    info.SetMuted(r.muted);
    info.SetClockLocked(r.clockLocked);
    info.SetPullUpDown(r.pullUpDown);
    return info;
}

} // namespace

// An unknown MAC gets a new record first, so the change is never dropped. The callback runs with
// m_deviceMutex held and must not call anything that locks it again.
int CModelInfo::UpdateDanteInfo(const QByteArray &mac, const std::function<void(DanteInfo &)> &change)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    if (!SearchModelDataInfo(mac, m_deviceList, pos)) {
        ModelDataInfo record;
        record.SetMacAddress(mac);
        record.SetUpdateTime(QDateTime::currentDateTime());
        m_deviceList.append(record);
        pos = m_deviceList.size() - 1;
    }
    DanteInfo info = m_deviceList.at(pos).GetDanteInfo();
    change(info);
    m_deviceList[pos].SetDanteInfo(info);
    return 0;
}

// Replaces everything, the product type included, unlike the overload that takes readings.
int CModelInfo::SetDanteInfo(const QByteArray &mac, const DanteInfo &info)
{
    return UpdateDanteInfo(mac, [&](DanteInfo &stored) { stored = info; });
}

int CModelInfo::SetDanteInfo(const QByteArray &mac, const QString &name, const DanteReadings &readings)
{
    const DanteInfo fresh = FromReadings(name, readings);
    // The full read has no product type; blanking it would blank the
    // device's name in the tree until its next name job.
    return UpdateDanteInfo(mac, [&](DanteInfo &stored) {
        const QString product = stored.GetProductType();
        stored = fresh;
        stored.SetProductType(product);
    });
}

int CModelInfo::SetDanteProductType(const QByteArray &mac, const QString &type)
{
    return UpdateDanteInfo(mac, [&](DanteInfo &stored) { stored.SetProductType(type); });
}
