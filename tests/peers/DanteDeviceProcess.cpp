/*
 * Drives the device program over its standard streams: Start passes the address and faults as
 * arguments and takes the port from the ready line, and Requests then asks for the request log.
 */
#include "DanteDeviceProcess.h"

bool DanteDeviceProcess::Start(const QString &address, QString *error, const QString &netns,
                               const QStringList &faults)
{
    QStringList args = {QStringLiteral("--address"), address};
    for (const QString &fault : faults)
        args << QStringLiteral("--fault") << fault;
    QByteArray ready;
    if (!m_process.Start(QStringLiteral(TESS_DANTE_DEVICE_PATH), args, netns, error, &ready))
        return false;
    // Decimal text after "ready "; text that is no number gives port 0.
    m_port = quint16(ready.toUInt());
    return true;
}

bool DanteDeviceProcess::Requests(QVector<Request> *requests)
{
    requests->clear();
    m_process.Write("requests\n");
    QByteArray line;
    // The 3000 ms limit is for each line, not for the whole list.
    while (m_process.ReadLine(&line, 3000)) {
        if (line == "end")
            return true;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 4)
            return false;
        Request r;
        r.version = quint16(fields[0].toUInt(nullptr, 16));
        r.length = quint16(fields[1].toUInt(nullptr, 16));
        r.sequence = quint16(fields[2].toUInt(nullptr, 16));
        r.opcode = quint16(fields[3].toUInt(nullptr, 16));
        requests->append(r);
    }
    return false;
}
