/*
 * Builds whole Ethernet frames in two steps. Integers, SearchReply and Notification return the BER
 * content of a message body; Frame wraps such content in a PDU, puts version, sequence and both
 * addresses before it, and adds the Ethernet header. Nothing is kept between calls.
 */
#pragma once

#include "BerWriter.h"
#include "ManagementGroup.h"

#include <QByteArray>

// Frames as a switch would send them, written with the emulator's own BER
// writer (not the program's codec) for the tests that feed the receive path
// directly.
namespace TestFrames {

// The explicit length 5 keeps the two zero bytes, at which a plain C string would end; Mac(100)
// ends in 0x64.
inline QByteArray Mac(int last) { return QByteArray("\x02\x4b\x57\x00\x00", 5) + char(last); }

// `destination` replaces only the address inside the BER message; the Ethernet header keeps the
// group address, so the two can differ. `source` must be exactly six bytes: the BER part reads
// six, the header takes it whole.
inline QByteArray Frame(unsigned char groupSuffix, const QByteArray &source, int version, int sequence,
                        int pduType, const std::vector<uint8_t> &content, const QByteArray &destination = {})
{
    unsigned char group[6];
    ManagementGroupAddress(groupSuffix, group);
    const QByteArray berDestination = destination.isEmpty() ? QByteArray(reinterpret_cast<char *>(group), 6)
                                                            : destination;
    BerWriter w;
    const size_t top = w.Open(0x30);
    w.Integer(version);
    w.Integer(sequence);
    w.Octets(reinterpret_cast<const uint8_t *>(source.constData()), 6);
    w.Octets(reinterpret_cast<const uint8_t *>(berDestination.constData()), 6);
    const size_t pdu = w.Open(uint8_t(0x60 | pduType));
    w.Raw(content.data(), content.size());
    w.Close(pdu);
    w.Close(top);
    QByteArray frame(reinterpret_cast<char *>(group), 6);
    frame += source;
    frame += char(ManagementEtherType[0]);
    frame += char(ManagementEtherType[1]);
    frame += QByteArray(reinterpret_cast<const char *>(w.Bytes().data()), int(w.Bytes().size()));
    // Ethernet's minimum without the checksum: a 45-byte frame gets 15 zeros, which lie behind the
    // outer sequence.
    if (frame.size() < 60)
        frame.append(60 - frame.size(), '\0');
    return frame;
}

inline std::vector<uint8_t> Integers(std::initializer_list<int64_t> values)
{
    BerWriter w;
    for (int64_t v : values)
        w.Integer(v);
    return w.Bytes();
}

inline std::vector<uint8_t> SearchReply(const QByteArray &mac, const QByteArray &model, const QByteArray &name,
                                        int ports)
{
    BerWriter w;
    w.Integer(0);
    w.Octets(reinterpret_cast<const uint8_t *>(mac.constData()), 6);
    w.Integer(1);
    w.Octets(reinterpret_cast<const uint8_t *>(model.constData()), size_t(model.size()));
    w.Octets(reinterpret_cast<const uint8_t *>(name.constData()), size_t(name.size()));
    const size_t seq = w.Open(0x30);
    for (int p = 0; p < ports; ++p) {
        const QByteArray n = Mac(100 + p);
        w.Octets(reinterpret_cast<const uint8_t *>(n.constData()), 6);
    }
    w.Close(seq);
    return w.Bytes();
}

inline std::vector<uint8_t> Notification(uint16_t code, std::initializer_list<int64_t> values)
{
    BerWriter w;
    // High byte first: 0x0106 becomes 01 06.
    const uint8_t c[2] = {uint8_t(code >> 8), uint8_t(code)};
    w.Octets(c, 2);
    const size_t seq = w.Open(0x30);
    for (int64_t v : values)
        w.Integer(v);
    w.Close(seq);
    return w.Bytes();
}

} // namespace TestFrames
