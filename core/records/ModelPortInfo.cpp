#include "ModelPortInfo.h"

#include <cmath>

ModelPortInfo::ModelPortInfo()
{
    m_timer.start();
}

ModelPortInfo::ModelPortInfo(int portNo, int speed, bool loop, quint64 txOctets, quint64 rxOctets,
                             int txLevel, int rxLevel, int sfpRxStatus, int sfpTxStatus)
    : m_portNo(portNo), m_speed(speed), m_loop(loop), m_txOctets(txOctets), m_rxOctets(rxOctets),
      m_txLevel(txLevel), m_rxLevel(rxLevel), m_sfpRxStatus(sfpRxStatus), m_sfpTxStatus(sfpTxStatus)
{
    m_timer.start();
    m_sampleTime = m_timer.elapsed();
}

int ModelPortInfo::UpdateTraffic(quint64 txOctets, quint64 rxOctets)
{
    return UpdateTrafficAt(txOctets, rxOctets, m_timer.elapsed());
}

int ModelPortInfo::UpdateTrafficAt(quint64 txOctets, quint64 rxOctets, qint64 now)
{
    if (m_sampleTime == 0) {
        m_txOctets = txOctets;
        m_rxOctets = rxOctets;
        m_sampleTime = now;
        m_txLevel = 0;
        m_rxLevel = 0;
        return 0;
    }
    const int tx = CalcTrafficLevel(m_sampleTime, now, m_txOctets, txOctets);
    const int rx = CalcTrafficLevel(m_sampleTime, now, m_rxOctets, rxOctets);
    if (tx == -1 || rx == -1)
        return 0;
    m_txLevel = tx;
    m_rxLevel = rx;
    m_txOctets = txOctets;
    m_rxOctets = rxOctets;
    m_sampleTime = now;
    return 0;
}

int ModelPortInfo::CalcTrafficLevel(qint64 sampleTime, qint64 now, quint64 oldCounter, quint64 newCounter) const
{
    if (sampleTime == 0)
        return 0;
    // A counter that went down is no rate: the switch restarted, or its
    // counter is narrower than ours and ran over. Either way nothing tells
    // how far it went, so the new value is a fresh baseline at level 0.
    if (newCounter <= oldCounter)
        return 0;
    const qint64 elapsed = now - sampleTime;
    if (elapsed < 1000)
        return -1;

    double linkRate = 0;
    switch (m_speed) {
    case 2: case 3: linkRate = 10485760.0; break;
    case 4: case 5: linkRate = 104857600.0; break;
    case 6: linkRate = 1048576000.0; break;
    default: return 1;
    }
    // Over the whole interval in milliseconds: whole seconds would read
    // 1.9 s of bytes as one second's. Kept in doubles, so no counter value
    // can overflow a conversion; the steps below stop at 10.
    const double bytesPerSec = std::floor(static_cast<double>(newCounter - oldCounter) * 1000.0 / double(elapsed));
    const double load = bytesPerSec * 8.0 / linkRate * 100.0;
    static const double bounds[] = {7.5, 15, 25, 35, 45, 55, 65, 75, 85, 95};
    int level = 0;
    while (level < 10 && load >= bounds[level])
        ++level;
    return level;
}
