/*
 * Checks how aud error codes turn into names, messages and printable text, and how Windows error
 * numbers, errno values and getaddrinfo results turn into aud codes. Each _data function declares
 * typed columns and fills rows; its partner of the same name runs once per row, fetches the values
 * by column name and compares. The rows share no state. The last test has no table and compares
 * system text with strerror, also while a second thread asks for another text.
 */
#include "aud_error.h"

#include <QtTest>

#include <cerrno>
#include <cstring>
#include <thread>
#include <netdb.h>

// Qt Test finds the private slots through the meta-object and runs them in declaration order. A
// table must be named exactly like its test plus _data, or the test gets no rows to fetch from.
class tst_DanteErrors : public QObject
{
    Q_OBJECT

private slots:
    void namesAndMessages_data();
    void namesAndMessages();
    void printableText_data();
    void printableText();
    void windowsNumbers_data();
    void windowsNumbers();
    void errnoValues_data();
    void errnoValues();
    void resolverResults_data();
    void resolverResults();
    void systemText();
};

void tst_DanteErrors::namesAndMessages_data()
{
    // Qt Test checks at run time that each streamed value has the column's type. A plain 0 is an
    // int and would not fit this uint column, hence 0u.
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("0") << 0u << "SUCCESS" << "success";
    QTest::newRow("1") << 1u << "DONE" << "operation done";
    QTest::newRow("2") << 2u << "SYSTEM" << "system-specific error";
    QTest::newRow("3") << 3u << "INVALIDPARAMETER" << "invalid parameter";
    QTest::newRow("6") << 6u << "NOMEMORY" << "out of memory";
    QTest::newRow("12") << 12u << "DNSSDFAIL" << "DNS-SD system failed";
    QTest::newRow("15") << 15u << "VERSION" << "unsupported version";
    QTest::newRow("16") << 16u << "ACCES" << "access";
    QTest::newRow("23") << 23u << "CONNREFUSED" << "connection refused";
    QTest::newRow("29") << 29u << "ISCONN" << "socket already connected";
    QTest::newRow("31") << 31u << "MSGSIZE" << "message too long";
    QTest::newRow("41") << 41u << "NOTINITIALISED" << "not initialised";
    QTest::newRow("44") << 44u << "PROTOTYPE" << "wrong protocol type for socket";
    QTest::newRow("48") << 48u << "NOTRUNNING" << "not running";
}

void tst_DanteErrors::namesAndMessages()
{
    QFETCH(uint, code);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QCOMPARE(QString::fromLatin1(aud_error_get_name(code)), name);
    QCOMPARE(QString::fromLatin1(aud_error_get_message(code)), message);
}

void tst_DanteErrors::printableText_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("text");
    // Success prints the bare message, while codes with a row add the number as four hex digits
    // and the name: 48 is 0x30, so it reads (0x0030=NOTRUNNING).
    QTest::newRow("success") << 0u << "success";
    // The system code has a layout of its own: the hex field here is 0x0000, not the code's
    // 0x0002, and the text between the colons is empty.
    QTest::newRow("system, no number") << 2u << "System error: : (0x0000)";
    QTest::newRow("invalid parameter") << 3u << "invalid parameter: (0x0003=INVALIDPARAMETER)";
    QTest::newRow("out of memory") << 6u << "out of memory: (0x0006=NOMEMORY)";
    QTest::newRow("last row") << 48u << "not running: (0x0030=NOTRUNNING)";
    // Codes of the routing family have no row: their lookups stay NULL, the
    // printable text falls back instead of handing NULL to %s.
    QTest::newRow("256") << 256u << "unknown error: (0x0100=UNKNOWN)";
    QTest::newRow("320") << 320u << "unknown error: (0x0140=UNKNOWN)";
    QTest::newRow("49") << 49u << "unknown error: (0x0031=UNKNOWN)";
}

void tst_DanteErrors::printableText()
{
    QFETCH(uint, code);
    QFETCH(QString, text);
    aud_errbuf buf;
    // Filling the buffer with a visible letter makes a missing terminator or an unwritten buffer
    // show up in the text comparison, which zeroed memory could hide.
    std::memset(buf, 'x', sizeof buf);
    QCOMPARE(aud_error_message(code, buf), static_cast<char *>(buf));
    QCOMPARE(QString::fromLatin1(buf), text);
    // The two lookups give NULL for these codes although the printable text has a fallback, so
    // their callers have to check for NULL.
    if (code >= AUD_NUM_ERRORS) {
        QCOMPARE(aud_error_get_name(code), nullptr);
        QCOMPARE(aud_error_get_message(code), nullptr);
    }
}

void tst_DanteErrors::windowsNumbers_data()
{
    QTest::addColumn<uint>("number");
    QTest::addColumn<uint>("code");
    QTest::newRow("0") << 0u << 0u;
    // Would-block is reported as a timeout, the same code as 10060 below, so callers can't tell
    // the two apart.
    QTest::newRow("would block 10035") << 10035u << uint(AUD_ERR_TIMEDOUT);
    QTest::newRow("87") << 87u << uint(AUD_ERR_INVALIDPARAMETER);
    QTest::newRow("10022") << 10022u << uint(AUD_ERR_INVALIDPARAMETER);
    QTest::newRow("8") << 8u << uint(AUD_ERR_NOMEMORY);
    QTest::newRow("10004") << 10004u << uint(AUD_ERR_INTERRUPTED);
    QTest::newRow("1060") << 1060u << uint(AUD_ERR_NOTFOUND);
    QTest::newRow("5") << 5u << uint(AUD_ERR_ACCES);
    QTest::newRow("1231") << 1231u << uint(AUD_ERR_NETUNREACH);
    QTest::newRow("11004") << 11004u << uint(AUD_ERR_NODATA);
    QTest::newRow("11003") << 11003u << uint(AUD_ERR_NORECOVERY);
    QTest::newRow("11002") << 11002u << uint(AUD_ERR_TRYAGAIN);
    QTest::newRow("5010") << 5010u << uint(AUD_ERR_ALREADY);
    QTest::newRow("10061 by name") << 10061u << uint(AUD_ERR_CONNREFUSED);
    QTest::newRow("10093 by name") << 10093u << uint(AUD_ERR_NOTINITIALISED);
    QTest::newRow("10060 by name") << 10060u << uint(AUD_ERR_TIMEDOUT);
    // These two match as whole 32-bit numbers. The whole match has to come before the low-bits
    // step, which would look up 0x020B (523) and 0x06D9 (1753) instead.
    QTest::newRow("whole 0xE000020B") << 0xE000020Bu << uint(AUD_ERR_NOTFOUND);
    QTest::newRow("whole 0x800706D9") << 0x800706D9u << uint(AUD_ERR_NOTRUNNING);
    // Above 0xFFFF without a whole match: the low 16 bits decide.
    QTest::newRow("low bits 10061") << (0x80070000u | 10061u) << uint(AUD_ERR_CONNREFUSED);
    // The low 16 bits of 0x00050005 are 5, the same number as in the plain row above.
    QTest::newRow("low bits 5") << 0x00050005u << uint(AUD_ERR_ACCES);
    QTest::newRow("no entry") << 12345u << uint(AUD_ERR_SYSTEM);
    // Cut to 16 bits this is 0x1234, or 4660, which has no entry either, so the result is the
    // generic system code.
    QTest::newRow("no entry, high") << 0x80071234u << uint(AUD_ERR_SYSTEM);
}

void tst_DanteErrors::windowsNumbers()
{
    QFETCH(uint, number);
    QFETCH(uint, code);
    QCOMPARE(uint(aud_error_from_system(number)), code);
}

void tst_DanteErrors::errnoValues_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<uint>("code");
    QTest::newRow("0") << 0 << 0u;
    QTest::newRow("EAGAIN is would-block") << EAGAIN << uint(AUD_ERR_TIMEDOUT);
    QTest::newRow("EWOULDBLOCK") << EWOULDBLOCK << uint(AUD_ERR_TIMEDOUT);
    QTest::newRow("EINTR") << EINTR << uint(AUD_ERR_INTERRUPTED);
    QTest::newRow("EINVAL") << EINVAL << uint(AUD_ERR_INVALIDPARAMETER);
    QTest::newRow("ENOMEM") << ENOMEM << uint(AUD_ERR_NOMEMORY);
    QTest::newRow("ENOBUFS") << ENOBUFS << uint(AUD_ERR_NOBUFS);
    QTest::newRow("ECONNREFUSED") << ECONNREFUSED << uint(AUD_ERR_CONNREFUSED);
    QTest::newRow("EADDRINUSE") << EADDRINUSE << uint(AUD_ERR_ADDRINUSE);
    QTest::newRow("EADDRNOTAVAIL") << EADDRNOTAVAIL << uint(AUD_ERR_ADDRNOTAVAIL);
    QTest::newRow("EAFNOSUPPORT") << EAFNOSUPPORT << uint(AUD_ERR_AFNOSUPPORT);
    QTest::newRow("EBADF") << EBADF << uint(AUD_ERR_BADF);
    QTest::newRow("EISCONN") << EISCONN << uint(AUD_ERR_ISCONN);
    QTest::newRow("EMSGSIZE") << EMSGSIZE << uint(AUD_ERR_MSGSIZE);
    QTest::newRow("ENETUNREACH") << ENETUNREACH << uint(AUD_ERR_NETUNREACH);
    QTest::newRow("ENODEV") << ENODEV << uint(AUD_ERR_NODEV);
    QTest::newRow("ENOTCONN") << ENOTCONN << uint(AUD_ERR_NOTCONN);
    QTest::newRow("ENOTSOCK") << ENOTSOCK << uint(AUD_ERR_NOTSOCK);
    QTest::newRow("ETIMEDOUT") << ETIMEDOUT << uint(AUD_ERR_TIMEDOUT);
    QTest::newRow("EACCES") << EACCES << uint(AUD_ERR_ACCES);
    QTest::newRow("ENOENT") << ENOENT << uint(AUD_ERR_NOTFOUND);
    // EXDEV has no mapping and -1 is no errno value at all; both must end as the system code and
    // not as success.
    QTest::newRow("no entry") << EXDEV << uint(AUD_ERR_SYSTEM);
    QTest::newRow("negative") << -1 << uint(AUD_ERR_SYSTEM);
}

void tst_DanteErrors::errnoValues()
{
    QFETCH(int, number);
    QFETCH(uint, code);
    QCOMPARE(uint(aud_error_from_errno(number)), code);
}

void tst_DanteErrors::resolverResults_data()
{
    QTest::addColumn<int>("eai");
    QTest::addColumn<int>("sysErrno");
    QTest::addColumn<uint>("code");
    QTest::newRow("0") << 0 << 0 << 0u;
    QTest::newRow("EAI_AGAIN") << int(EAI_AGAIN) << 0 << uint(AUD_ERR_TRYAGAIN);
    QTest::newRow("EAI_BADFLAGS") << int(EAI_BADFLAGS) << 0 << uint(AUD_ERR_INVALIDPARAMETER);
    QTest::newRow("EAI_FAIL") << int(EAI_FAIL) << 0 << uint(AUD_ERR_FAULT);
    QTest::newRow("EAI_FAMILY") << int(EAI_FAMILY) << 0 << uint(AUD_ERR_NOTSUPPORTED);
    QTest::newRow("EAI_SOCKTYPE") << int(EAI_SOCKTYPE) << 0 << uint(AUD_ERR_NOTSUPPORTED);
    QTest::newRow("EAI_MEMORY") << int(EAI_MEMORY) << 0 << uint(AUD_ERR_NOMEMORY);
    QTest::newRow("EAI_NONAME") << int(EAI_NONAME) << 0 << uint(AUD_ERR_NODATA);
    QTest::newRow("EAI_SERVICE") << int(EAI_SERVICE) << 0 << uint(AUD_ERR_NOTFOUND);
    // EAI_SYSTEM means that the reason is in errno, so the result is the one errnoValues expects
    // for ECONNREFUSED.
    QTest::newRow("EAI_SYSTEM with errno") << int(EAI_SYSTEM) << ECONNREFUSED << uint(AUD_ERR_CONNREFUSED);
    // Errno 0 on its own maps to success, but here the resolver did fail, so the pair has to
    // become the system code.
    QTest::newRow("EAI_SYSTEM without") << int(EAI_SYSTEM) << 0 << uint(AUD_ERR_SYSTEM);
    QTest::newRow("EAI_OVERFLOW") << int(EAI_OVERFLOW) << 0 << uint(AUD_ERR_SYSTEM);
}

void tst_DanteErrors::resolverResults()
{
    QFETCH(int, eai);
    QFETCH(int, sysErrno);
    QFETCH(uint, code);
    QCOMPARE(uint(aud_error_from_eai(eai, sysErrno)), code);
}

void tst_DanteErrors::systemText()
{
    QCOMPARE(QString::fromLatin1(aud_system_error_message(0)), QString());
    const QString refused = QString::fromLatin1(aud_system_error_message(ECONNREFUSED));
    QCOMPARE(refused, QString::fromLatin1(std::strerror(ECONNREFUSED)));
    // The buffer is the calling thread's: another thread's text leaves it.
    const char *mine = aud_system_error_message(EACCES);
    std::thread other([] { aud_system_error_message(ENOENT); });
    // Joining guarantees that the other call has finished before mine is read. With one shared
    // buffer, mine would now hold the text for ENOENT and the comparison would fail.
    other.join();
    QCOMPARE(QString::fromLatin1(mine), QString::fromLatin1(std::strerror(EACCES)));
}

QTEST_GUILESS_MAIN(tst_DanteErrors)
#include "tst_DanteErrors.moc"
