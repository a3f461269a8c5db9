#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

// One switch port with the traffic level derived from its octet counters.
// Copies keep the timer's start, so a copy goes on measuring from it.
class ModelPortInfo
{
public:
    ModelPortInfo();
    ModelPortInfo(int portNo, int speed, bool loop, quint64 txOctets, quint64 rxOctets,
                  int txLevel, int rxLevel, int sfpRxStatus, int sfpTxStatus);

    int GetPortNo() const { return m_portNo; }
    int SetPortNo(int portNo) { m_portNo = portNo; return 0; }
    int GetSpeed() const { return m_speed; }
    int SetSpeed(int speed) { m_speed = speed; return 0; }
    bool GetLoop() const { return m_loop; }
    int SetLoop(bool loop) { m_loop = loop; return 0; }
    quint64 GetTxOctets() const { return m_txOctets; }
    quint64 GetRxOctets() const { return m_rxOctets; }
    int GetTxLevel() const { return m_txLevel; }
    int GetRxLevel() const { return m_rxLevel; }
    int GetSfpRxStatus() const { return m_sfpRxStatus; }
    int SetSfpRxStatus(int v) { m_sfpRxStatus = v; return 0; }
    int GetSfpTxStatus() const { return m_sfpTxStatus; }
    int SetSfpTxStatus(int v) { m_sfpTxStatus = v; return 0; }
    qint64 GetSampleTime() const { return m_sampleTime; }

    // Stores a counter sample read just now and, from the second timed sample
    // on, the traffic levels; readings under a second apart change nothing.
    int UpdateTraffic(quint64 txOctets, quint64 rxOctets);
    // The same at an explicit timer reading (milliseconds since the start).
    int UpdateTrafficAt(quint64 txOctets, quint64 rxOctets, qint64 now);

    // Level 0 to 10 of the load between two samples at this port's speed;
    // -1 when the samples are under 1000 ms apart; 0 when the counter went
    // down (a restarted switch or a narrower counter: a new baseline).
    int CalcTrafficLevel(qint64 sampleTime, qint64 now, quint64 oldCounter, quint64 newCounter) const;

private:
    QElapsedTimer m_timer;
    qint64 m_sampleTime = 0;
    int m_portNo = 0;
    int m_speed = 0;
    bool m_loop = false;
    quint64 m_txOctets = 0;
    quint64 m_rxOctets = 0;
    int m_txLevel = 0;
    int m_rxLevel = 0;
    int m_sfpRxStatus = 0;
    int m_sfpTxStatus = 0;
};
