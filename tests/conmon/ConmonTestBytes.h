#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <memory>

// Hand-written wire bytes for the ConMon tests: a message is laid out here
// with the offsets spelled out, independently of the library's builders.
class Bytes
{
public:
    explicit Bytes(int size = 0) : m_data(size, '\0') {}
    static Bytes Hex(const char *hex)
    {
        Bytes b;
        b.m_data = QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
        return b;
    }

    Bytes &Le16(int at, uint16_t v)
    {
        Fit(at + 2);
        m_data[at] = char(v & 0xFF);
        m_data[at + 1] = char(v >> 8);
        return *this;
    }
    Bytes &Le32(int at, uint32_t v)
    {
        Fit(at + 4);
        for (int i = 0; i < 4; ++i)
            m_data[at + i] = char((v >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes &Be16(int at, uint16_t v)
    {
        Fit(at + 2);
        m_data[at] = char(v >> 8);
        m_data[at + 1] = char(v & 0xFF);
        return *this;
    }
    Bytes &Be32(int at, uint32_t v)
    {
        Fit(at + 4);
        for (int i = 0; i < 4; ++i)
            m_data[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
        return *this;
    }
    Bytes &U8(int at, uint8_t v)
    {
        Fit(at + 1);
        m_data[at] = char(v);
        return *this;
    }
    Bytes &Text(int at, const char *text)
    {
        const int n = int(std::strlen(text));
        Fit(at + n);
        std::memcpy(m_data.data() + at, text, size_t(n));
        return *this;
    }
    Bytes &Fill(int at, int n, uint8_t v)
    {
        Fit(at + n);
        std::memset(m_data.data() + at, v, size_t(n));
        return *this;
    }
    Bytes &Append(const Bytes &other)
    {
        m_data += other.m_data;
        return *this;
    }
    Bytes &Fit(int n)
    {
        if (m_data.size() < n)
            m_data.append(QByteArray(n - m_data.size(), '\0'));
        return *this;
    }
    Bytes &Resize(int n)
    {
        m_data.resize(n);
        return *this;
    }
    // A control message head; the length is set from the size by Done().
    static Bytes Control(uint16_t version, uint16_t seq, uint16_t opcode, uint16_t kind, int size = 10)
    {
        Bytes b(size);
        b.Le16(0, version).Le16(4, seq).Le16(6, opcode).Le16(8, kind);
        return b;
    }
    Bytes &Done()
    {
        return Le16(2, uint16_t(m_data.size()));
    }

    int Size() const { return m_data.size(); }
    const uint8_t *Data() const { return reinterpret_cast<const uint8_t *>(m_data.constData()); }
    uint8_t *Data() { return reinterpret_cast<uint8_t *>(m_data.data()); }
    const QByteArray &Array() const { return m_data; }
    QString HexText() const { return QString::fromLatin1(m_data.toHex(' ')); }

private:
    QByteArray m_data;
};

// A heap copy of exactly n bytes, so that AddressSanitizer sees any read
// past the end of what a decoder was given.
class ExactCopy
{
public:
    ExactCopy(const uint8_t *data, size_t n) : m_data(new uint8_t[n ? n : 1]), m_size(n)
    {
        if (n)
            std::memcpy(m_data.get(), data, n);
    }
    uint8_t *Data() { return m_data.get(); }
    size_t Size() const { return m_size; }

private:
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_size;
};
