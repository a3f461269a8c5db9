#pragma once

#include <QByteArray>

#include <cstdint>

// A SAP packet: flags byte 0x20 (version 1, announcement), authentication
// length in words, hash and origin, the authentication data, the payload
// type and the SDP text.
inline QByteArray SapPacket(const QByteArray &sdp, uint16_t hash = 0x1234, uint32_t originHostOrder = 0xC0A80102,
                            uint8_t flags = 0x20, const QByteArray &auth = QByteArray(), int authWords = -1)
{
    QByteArray p;
    p.append(char(flags));
    p.append(char(authWords >= 0 ? authWords : auth.size() / 4));
    p.append(char(hash >> 8)).append(char(hash & 0xFF));
    for (int shift = 24; shift >= 0; shift -= 8)
        p.append(char((originHostOrder >> shift) & 0xFF));
    p.append(auth);
    p.append("application/sdp", 16);
    p.append(sdp);
    return p;
}

// The description ffmpeg's SAP muxer sends, with the lines an AES67 sender adds.
inline QByteArray Aes67Sdp(const QByteArray &extra = QByteArray(), const QByteArray &origin = "o=- 1311738121 1 IN IP4 192.168.1.2")
{
    return "v=0\r\n" + origin + "\r\ns=Stage Left\r\nc=IN IP4 239.69.1.2/32\r\nt=0 0\r\n"
           "a=keywds:Dante\r\nm=audio 5004 RTP/AVP 97\r\na=rtpmap:97 L24/48000/8\r\n" + extra;
}
