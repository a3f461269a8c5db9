/*
 * Builds complete control messages byte by byte, with sizes and offsets given as numbers, so that
 * a decoder is checked against the layout itself. A builder starts from Bytes::Control(), fills in
 * its fields, places any entries or an embedded message behind them and ends with Done(), which
 * writes the final size into the head. Control fields are little-endian, while the embedded conmon
 * message is big-endian. Bytes that are not set stay zero, which also ends the names.
 */
#pragma once

#include "ConmonTestBytes.h"

// Well-formed control messages written from the byte layouts, for the
// validation and parser tests and the malformed variants made from them.
namespace ConmonTestMessages {

inline Bytes ConnectRequest(uint16_t version, const char *name)
{
    // From 0x1400 on the name has a fixed field and the message is 44 bytes long. Before that it
    // ends right after the name's zero byte: "abc" gives 10 + 3 + 1 = 14 bytes.
    Bytes b = Bytes::Control(version, 1, 0x0100, 0);
    b.Text(10, name);
    if (version >= 0x1400)
        b.Fit(44);
    else
        b.Fit(10 + int(std::strlen(name)) + 1);
    return b.Done();
}

// One network entry of the later form (36 bytes) at `at`.
inline void NetworkEntry(Bytes &b, int at, uint32_t ifIndex, uint8_t macLast, int entrySize = 36)
{
    b.Fit(at + entrySize);
    b.Le32(at + 0, ifIndex);
    // A shorter entry carries only the index, which lets a test announce an entry size below 36
    // without writing into the next entry.
    if (entrySize < 36)
        return;
    b.Le32(at + 4, 0x01020304).Le16(at + 8, 0x0506);
    // With macLast 0x10 the six bytes are 02 03 04 05 06 10, so entries differ in the last byte
    // only.
    for (int i = 0; i < 6; ++i)
        b.U8(at + 10 + i, uint8_t(i == 5 ? macLast : 0x02 + i));
    for (int i = 0; i < 20; ++i)
        b.U8(at + 16 + i, uint8_t(0xA0 + i));
}

// An 88-byte entry of the older form at `at`.
inline void OldNetworkEntry(Bytes &b, int at, uint32_t ifIndex, uint8_t macLast)
{
    // The first 64 bytes stay zero. The index follows at 64, the address at 68, and the last
    // twelve bytes end exactly at 88.
    b.Fit(at + 88);
    b.Le32(at + 64, ifIndex).Le16(at + 74, 0x0506);
    for (int i = 0; i < 6; ++i)
        b.U8(at + 68 + i, uint8_t(i == 5 ? macLast : 0x02 + i));
    for (int i = 0; i < 12; ++i)
        b.U8(at + 76 + i, uint8_t(0xB0 + i));
}

inline Bytes ConnectResponse(uint16_t version, int count, int entrySize = 36, int offset = 324)
{
    Bytes b = Bytes::Control(version, 1, 0x0100, 1, 324);
    b.Le16(10, 0x0001).Text(12, "tess-pc").Text(44, "local.");
    b.Fill(300, 8, 0x11).Le16(308, 7);
    // Count, entry size and offset are written as passed and also place the entries, so both
    // always agree. Two entries of 36 bytes at 324 give a message of 396 bytes.
    b.Le16(310, uint16_t(count)).Le16(312, uint16_t(entrySize)).Le16(314, uint16_t(offset));
    b.Le32(316, 0xCAFEF00D).Le32(320, 0x12345678);
    // An offset above 324 leaves a gap of zeros before the first entry; Fit() never shortens the
    // message.
    b.Fit(offset);
    for (int i = 0; i < count; ++i)
        NetworkEntry(b, offset + i * entrySize, uint32_t(1 + i), uint8_t(0x10 + i), entrySize);
    return b.Done();
}

inline Bytes OldConnectResponse(int count)
{
    // This form has no fields for entry size or offset: the entries start at 56 and are 88 bytes
    // apart, so two of them end at 232.
    Bytes b = Bytes::Control(0x1100, 1, 0x0100, 1, 56);
    b.Text(12, "old-pc").Fill(44, 8, 0x22).Le16(52, 9).Le16(54, uint16_t(count));
    for (int i = 0; i < count; ++i)
        OldNetworkEntry(b, 56 + 88 * i, uint32_t(1 + i), uint8_t(0x20 + i));
    return b.Done();
}

inline Bytes NetworksChanged(int count, int entrySize = 36, int offset = 16)
{
    Bytes b = Bytes::Control(0x1500, 0, 0x0500, 2, 16);
    b.Le16(10, uint16_t(count)).Le16(12, uint16_t(entrySize)).Le16(14, uint16_t(offset));
    b.Fit(offset);
    for (int i = 0; i < count; ++i)
        NetworkEntry(b, offset + i * entrySize, uint32_t(1 + i), uint8_t(0x30 + i), entrySize);
    return b.Done();
}

inline Bytes OldNetworksChanged(int count)
{
    Bytes b = Bytes::Control(0x1100, 0, 0x0500, 2, 12);
    b.Le16(10, uint16_t(count));
    for (int i = 0; i < count; ++i)
        OldNetworkEntry(b, 12 + 88 * i, uint32_t(1 + i), uint8_t(0x40 + i));
    return b.Done();
}

inline Bytes Register(uint16_t version, uint16_t type, uint16_t index)
{
    // The versions differ only in length here; from 0x1100 on two zero bytes follow.
    Bytes b = Bytes::Control(version, 3, 0x0300, 0, version >= 0x1100 ? 16 : 14);
    b.Le16(10, type).Le16(12, index);
    return b.Done();
}

inline Bytes SubscribeRequest(uint16_t version, uint16_t type, const char *name)
{
    // The name starts two bytes later from 0x1100 on. The size counts its zero byte, so "dev1" at
    // 14 gives 19 bytes.
    const int at = version >= 0x1100 ? 14 : 12;
    Bytes b = Bytes::Control(version, 4, 0x0310, 0, at + int(std::strlen(name)) + 1);
    b.Le16(10, type).Text(at, name);
    return b.Done();
}

// A 72-byte subscription record (version 0x1100 on) at `at`.
inline void SubscriptionRecord(Bytes &b, int at, uint8_t flags, uint16_t type, const char *name, uint16_t status,
                               uint8_t idLast = 0x01)
{
    b.Fit(at + 72);
    b.U8(at + 0, flags).Le16(at + 2, type).Text(at + 4, name);
    b.Fill(at + 36, 7, 0x00).U8(at + 43, idLast).Le16(at + 44, 3);
    b.Le16(at + 46, status).Le16(at + 48, 0).U8(at + 50, 0x0F).U8(at + 51, 0x05);
    // address block: count 1, mask 1, 127.0.0.1 port 8800 in network order
    b.Le16(at + 52, 1).Le16(at + 54, 1).U8(at + 56, 127).U8(at + 59, 1).Be16(at + 60, 8800);
}

inline Bytes SubscriptionList(uint16_t opcode, uint16_t kind, int count, uint16_t remote = 1)
{
    Bytes b = Bytes::Control(0x1500, 5, opcode, kind, 16);
    b.Le16(10, uint16_t(count)).Le16(12, remote);
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "dev%d", i);
        // The loop index goes into both the name and the last id byte, so records that get mixed
        // up can be told apart.
        SubscriptionRecord(b, 16 + 72 * i, 0x03, 6, name, 17, uint8_t(i));
    }
    return b.Done();
}

inline Bytes OldSubscriptionList(int count)
{
    Bytes b = Bytes::Control(0x1000, 5, 0x0521, 2, 12);
    b.Le16(10, uint16_t(count));
    for (int i = 0; i < count; ++i) {
        // Older records are 48 bytes and have no address block; two of them end at 12 + 96 = 108.
        const int at = 12 + 48 * i;
        b.Fit(at + 48);
        b.U8(at, 0x01).Le16(at + 2, 2).Text(at + 4, "olddev").Fill(at + 36, 8, 0x33).Le16(at + 44, 1);
        b.Le16(at + 46, 18);
    }
    return b.Done();
}

// A conmon message (24-byte big-endian head and body) at `at`.
inline void ConmonMessage(Bytes &b, int at, int bodySize, uint16_t seq = 1, uint8_t idLast = 0x42)
{
    b.Fit(at + 24 + bodySize);
    // The inner length covers the 24-byte head and the body, apart from the outer length set by
    // Done(): a body of 20 gives 44.
    b.Be16(at + 0, 0xFFFF).Be16(at + 2, uint16_t(24 + bodySize)).Be16(at + 4, seq).Be16(at + 6, 1);
    b.U8(at + 15, idLast).Text(at + 16, "Platform");
    // A body below 4 bytes has no room for these two words and stays zero.
    if (bodySize >= 4)
        b.Be16(at + 24, 0x0601).Be16(at + 26, 0x0080);
}

inline Bytes SendMessageNamed(int bodySize, const char *name = "dev1")
{
    Bytes b = Bytes::Control(0x1500, 6, 0x0400, 0, 52);
    // Type 0 goes with a device name at 20, whose 32 bytes push the message to 52.
    // SendMessageChannel() has no name and puts it at 12.
    b.Le16(10, 0).U8(12, 0x02).Text(20, name);
    ConmonMessage(b, 52, bodySize);
    return b.Done();
}

inline Bytes SendMessageChannel(uint16_t type, int bodySize)
{
    Bytes b = Bytes::Control(0x1500, 6, 0x0400, 0, 12);
    b.Le16(10, type);
    ConmonMessage(b, 12, bodySize);
    return b.Done();
}

inline Bytes NameChanged(const char *name)
{
    Bytes b = Bytes::Control(0x1500, 0, 0x0501, 2, 42);
    b.Text(10, name);
    return b.Done();
}

inline Bytes DomainChanged(const char *name)
{
    Bytes b = Bytes::Control(0x1500, 0, 0x0502, 2, 266);
    b.Text(10, name);
    return b.Done();
}

inline Bytes ChannelMessage(uint16_t type, uint16_t index, int bodySize)
{
    Bytes b = Bytes::Control(0x1500, 0, 0x0510, 2, 16);
    b.Le16(10, type).Le16(12, index);
    ConmonMessage(b, 16, bodySize);
    return b.Done();
}

inline Bytes NamedChannelMessage(uint16_t type, uint16_t index, const char *name, int bodySize)
{
    Bytes b = Bytes::Control(0x1500, 0, 0x0511, 2, 48);
    b.Le16(10, type).Le16(12, index).Text(16, name);
    ConmonMessage(b, 48, bodySize);
    return b.Done();
}

inline Bytes LegacyMetering(int c0, int c1)
{
    // Each of the c0 channels takes two 8-byte blocks and each of the c1 channels one: 2 and 3
    // give 20 + 8 * 7 = 76 bytes.
    Bytes b = Bytes::Control(0x1500, 0, 0x0520, 2, 20 + 8 * (2 * c0 + c1));
    b.Le16(14, uint16_t(c0)).Le16(16, uint16_t(c1));
    return b.Done();
}

} // namespace ConmonTestMessages
