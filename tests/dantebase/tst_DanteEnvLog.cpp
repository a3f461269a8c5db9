/*
 * Checks the reference-counted environment and the two loggers used around it. The first set-up
 * starts the socket layer and creates a logger, later ones share both, and the last release shuts
 * them down. The environment's logger sends a message to each sink whose threshold is at or above
 * the message's level, and all thresholds start at 0, so it is silent until a test raises them.
 * The process logger counts the other way, with higher levels more severe, and writes to stderr
 * from the start. Captured streams, a recording callback and a loopback UDP socket show what each
 * sink received.
 */
#include "CapturedStream.h"

#include "aud_env.h"
#include "aud_socket.h"

#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Keeps the last callback call only, plus a count of calls. Tests assign a new record before
// logging so that nothing is left from an earlier test.
struct CallbackRecord
{
    int calls = 0;
    QByteArray timestamp;
    aud_log_level level = 0;
    QByteArray message;
    size_t length = 0;
};
CallbackRecord g_callback;

void RecordCallback(aud_log_t *, const char *timestamp, aud_log_level level, const char *message, size_t length)
{
    ++g_callback.calls;
    g_callback.timestamp = timestamp ? QByteArray(timestamp) : QByteArray();
    g_callback.level = level;
    g_callback.message = QByteArray(message);
    g_callback.length = length;
}

// Each thread's messages carry its number; a message formatted into a
// buffer that another thread overwrote shows up as a mismatch.
std::atomic<int> g_mismatches{0};
std::atomic<int> g_received{0};

// Runs on the logging threads, so it only adds to atomic counters; the test thread compares them
// after the joins.
void CheckingCallback(aud_log_t *, const char *, aud_log_level, const char *message, size_t length)
{
    int thread = -1, index = -1;
    char tail[16] = {0};
    // %15s takes the first 15 letters of the 200-letter tail, and tail has a 16th byte for the
    // terminator. Thread 2 must show fifteen times 'c'; another letter means that its text was
    // mixed with another thread's. The length check also covers the part sscanf does not read.
    if (std::sscanf(message, "thread %d message %d %15s", &thread, &index, tail) != 3
        || length != std::strlen(message) || QByteArray(tail) != QByteArray(15, char('a' + thread)).left(15))
        g_mismatches.fetch_add(1);
    g_received.fetch_add(1);
}

// The day is padded with a blank, not a zero, so the timestamp is 15 characters on any date.
const QRegularExpression kStampedWarning(
    QStringLiteral("^[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} Warning: fn: hello\\n$"));

} // namespace

class tst_DanteEnvLog : public QObject
{
    Q_OBJECT

private slots:
    void setupAndReleaseCount();
    void unbalancedReleaseIsIgnored();
    void heapEnvironmentIsFreed();
    void creationSettingsWriteNothing();
    void levelNames();
    void thresholdsTurnedOn();
    void processLoggerLevels();
    void networkSinkDatagrams();
    void badNetworkSocketDisablesSink();
    void processNetworkPieces();
    void threadsLogAtOnce();
};

void tst_DanteEnvLog::setupAndReleaseCount()
{
    // There is nowhere to put the result, so the call fails without taking a reference; the first
    // real set-up below still counts 1.
    QCOMPARE(uint(aud_env_setup(nullptr)), 3u);
    aud_env *first = nullptr;
    QCOMPARE(uint(aud_env_setup(&first)), 0u);
    QVERIFY(first);
    QCOMPARE(first->refcount, 1u);
    QVERIFY(first->log);
    QCOMPARE(aud_env_get_event_loop(first), nullptr);
    aud_log_t *log = first->log;

    aud_env *second = nullptr;
    QCOMPARE(uint(aud_env_setup(&second)), 0u);
    QCOMPARE(second, first);
    QCOMPARE(second->refcount, 2u);
    QCOMPARE(second->log, log); // created once

    aud_env_release(second);
    QCOMPARE(first->refcount, 1u);
    QCOMPARE(first->log, log);
    // Opening a socket is the probe for the socket layer: it works while a reference is left and
    // gives AUD_ERR_NOTINITIALISED after the last release.
    aud_socket s = AUD_SOCKET_INVALID;
    QCOMPARE(uint(aud_socket_open_udp(&s, AUD_AF_INET)), 0u); // still started
    aud_socket_close(&s);

    aud_env_release(first); // the shutdown runs here
    // This record may be read after its last release because it is not freed; only one with the
    // heap flag is.
    QCOMPARE(first->refcount, 0u);
    QCOMPARE(first->log, nullptr);
    QCOMPARE(uint(aud_socket_open_udp(&s, AUD_AF_INET)), uint(AUD_ERR_NOTINITIALISED));
    aud_env_release(nullptr);

    // A later set-up starts again with a fresh logger.
    aud_env *again = nullptr;
    QCOMPARE(uint(aud_env_setup(&again)), 0u);
    QVERIFY(again->log);
    QCOMPARE(uint(aud_socket_open_udp(&s, AUD_AF_INET)), 0u);
    aud_socket_close(&s);
    aud_env_release(again);
}

void tst_DanteEnvLog::unbalancedReleaseIsIgnored()
{
    aud_env *env = nullptr;
    QCOMPARE(uint(aud_env_setup(&env)), 0u);
    aud_env_release(env);
    // The count is already 0 and the logger gone, so the extra release writes its message to
    // stderr and leaves the count alone.
    const QByteArray said = CaptureStream(stderr, [&] { aud_env_release(env); });
    QVERIFY2(said.contains("aud_env_release: environment released without a reference"), said.constData());
    QCOMPARE(env->refcount, 0u);
    // Not wrapped round: the next set-up is the first again.
    QCOMPARE(uint(aud_env_setup(&env)), 0u);
    QCOMPARE(env->refcount, 1u);
    QVERIFY(env->log);
    aud_env_release(env);
    QCOMPARE(env->refcount, 0u);
}

void tst_DanteEnvLog::heapEnvironmentIsFreed()
{
    // The leak checker of the sanitizer build fails this test if the record
    // or its logger stays allocated.
    auto *heap = static_cast<aud_env *>(std::calloc(1, sizeof(aud_env)));
    heap->log = aud_log_new();
    heap->refcount = 1;
    // With these flags the last release frees both the record and its logger, so heap must not be
    // used after it.
    heap->flags = AUD_ENV_FLAG_HEAP | AUD_ENV_FLAG_OWNS_LOG;
    aud_env_release(heap);
}

void tst_DanteEnvLog::creationSettingsWriteNothing()
{
    aud_env *env = nullptr;
    QCOMPARE(uint(aud_env_setup(&env)), 0u);
    aud_log_t *log = env->log;
    // 14 is binary 1110: bits 1 to 3 are set, while bit 4, which gives the callback its timestamp,
    // is clear.
    QCOMPARE(log->timestamp_mask, 14u);
    QCOMPARE(log->format_threshold, 0u);
    for (unsigned sink = 0; sink < AUD_LOG_NUM_SINKS; ++sink)
        QCOMPARE(aud_log_get_threshold(log, sink), 0u);
    QCOMPARE(log->network[0].socket, -1);
    QCOMPARE(log->network[1].socket, -1);
    g_callback = CallbackRecord();
    // A callback is installed so that its silence below proves the zero thresholds, not a missing
    // receiver.
    log->callback = RecordCallback;
    const QByteArray out = CaptureStream(stdout, [&] {
        // The captures are nested to watch both streams during the same two messages; the inner
        // one is checked before the outer one ends.
        const QByteArray err = CaptureStream(stderr, [&] {
            aud_log(log, AUD_LOGLEVEL_ERROR, "%s: something failed: %d", "fn", 3);
            AUD_ENV_LOG_CRITICAL(env, "%s: critical", "fn");
        });
        QCOMPARE(err, QByteArray());
    });
    QCOMPARE(out, QByteArray());
    QCOMPARE(g_callback.calls, 0);
    // Logging without a logger or an environment is allowed and does nothing.
    aud_log(nullptr, AUD_LOGLEVEL_ERROR, "no logger");
    AUD_ENV_LOG_ERROR(static_cast<aud_env *>(nullptr), "no environment");
    log->callback = nullptr;
    aud_env_release(env);
}

void tst_DanteEnvLog::levelNames()
{
    const char *names[] = {"None", "Critical", "Error", "Warning", "Notice", "Info", "Debug", "Verbose", "Undef"};
    // Here a higher number means more detail: Critical is 1 and Verbose 7. Levels past the table
    // share its last name.
    for (unsigned level = 0; level < 9; ++level)
        QCOMPARE(QByteArray(aud_log_level_name(level)), QByteArray(names[level]));
    QCOMPARE(QByteArray(aud_log_level_name(1000)), QByteArray("Undef"));
    const char *processNames[] = {"No error", "Debug",          "Info",        "Notice",         "Warning",
                                  "Error",    "Critical error", "Fatal error", "Undefined error"};
    // This scale runs the other way from Debug upwards, so Warning is 3 in the table above and 4
    // here. A level must not be passed from one logger to the other.
    for (unsigned level = 0; level < 9; ++level)
        QCOMPARE(QByteArray(aud_log_process_level_name(level)), QByteArray(processNames[level]));
    QCOMPARE(QByteArray(aud_log_process_level_name(99)), QByteArray("Undefined error"));
    QCOMPARE(aud_log_get_threshold(nullptr, 1), 0u);
}

void tst_DanteEnvLog::thresholdsTurnedOn()
{
    // A logger of its own keeps the raised thresholds away from the environment's logger.
    aud_log_t *log = aud_log_new();
    log->format_threshold = AUD_LOGLEVEL_VERBOSE;
    log->thresholds[AUD_LOG_SINK_STDERR] = AUD_LOGLEVEL_WARNING;
    log->thresholds[AUD_LOG_SINK_CALLBACK] = AUD_LOGLEVEL_DEBUG;
    log->callback = RecordCallback;
    g_callback = CallbackRecord();
    const QByteArray err = CaptureStream(stderr, [&] {
        aud_log(log, AUD_LOGLEVEL_ERROR, "%s: failed", "fn");
        // Info is 5: above the stderr threshold of Warning (3), but within the callback's Debug
        // (6). So stderr gets one line and the callback two.
        aud_log(log, AUD_LOGLEVEL_INFO, "%s: only the callback\n", "fn");
    });
    const QRegularExpression line(
        QStringLiteral("^[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} Error fn: failed\\n$"));
    QVERIFY2(line.match(QString::fromLatin1(err)).hasMatch(), err.constData());
    QCOMPARE(g_callback.calls, 2);
    QCOMPARE(g_callback.level, aud_log_level(AUD_LOGLEVEL_INFO));
    // The callback gets the bare text: no level name, and its own line end kept. That makes 4 + 17
    // + 1 = 22 characters. On stderr a line end was added to the message that had none.
    QCOMPARE(g_callback.message, QByteArray("fn: only the callback\n"));
    QCOMPARE(g_callback.length, size_t(22));
    QCOMPARE(g_callback.timestamp, QByteArray()); // bit 4 clear at creation
    log->timestamp_mask |= AUD_LOG_TIMESTAMP_DEBUGGER;
    aud_log(log, AUD_LOGLEVEL_DEBUG, "x");
    // Three for the month, two for the day, eight for the time and two blanks.
    QCOMPARE(g_callback.timestamp.size(), 15);
    // Verbose passes the format threshold but neither sink's, so the count stays at the two calls
    // above plus "x".
    aud_log(log, AUD_LOGLEVEL_VERBOSE, "above every sink");
    QCOMPARE(g_callback.calls, 3);

    // Longer than the formatting limit: cut, never overrun.
    const QByteArray huge(AUD_LOG_MESSAGE_SIZE + 100, 'q');
    aud_log(log, AUD_LOGLEVEL_DEBUG, "%s", huge.constData());
    // One byte of the limit goes to the terminator.
    QCOMPARE(g_callback.length, size_t(AUD_LOG_MESSAGE_SIZE - 1));
    aud_log_delete(log);
    aud_log_delete(nullptr);
}

void tst_DanteEnvLog::processLoggerLevels()
{
    const aud_log_process_settings *s = aud_log_process_get_settings();
    QCOMPARE(s->sinks, 2u);
    // 4 is Warning on this logger's scale, so Notice (3) is dropped below.
    QCOMPARE(s->min_level, 4u);
    QCOMPARE(s->console_threshold, 4u);
    QVERIFY(s->console_timestamps);
    QCOMPARE(s->network_threshold, 2u);
    QCOMPARE(s->network_socket, -1);

    QByteArray err = CaptureStream(stderr, [] { aud_log_process(AUD_PLOG_WARNING, "%s: hello", "fn"); });
    QVERIFY2(kStampedWarning.match(QString::fromLatin1(err)).hasMatch(), err.constData());
    // The same expression matches with and without a line end in the format, so one is added only
    // where it is missing.
    err = CaptureStream(stderr, [] { AUD_PLOG(AUD_PLOG_WARNING, "%s: hello\n", "fn"); });
    QVERIFY2(kStampedWarning.match(QString::fromLatin1(err)).hasMatch(), err.constData());
    err = CaptureStream(stderr, [] {
        aud_log_process(AUD_PLOG_NOTICE, "%s: below the minimum", "fn");
        // Error passes the minimum, but an empty message writes no line at all, not even a
        // timestamp.
        aud_log_process(AUD_PLOG_ERROR, "%s", "");
    });
    QCOMPARE(err, QByteArray());
    // A level past the table still passes the minimum and is written under the last name.
    err = CaptureStream(stderr, [] { aud_log_process(40, "beyond"); });
    QVERIFY2(err.endsWith(" Undefined error: beyond\n"), err.constData());
}

void tst_DanteEnvLog::networkSinkDatagrams()
{
    aud_env *env = nullptr;
    QCOMPARE(uint(aud_env_setup(&env)), 0u);
    aud_socket rx = AUD_SOCKET_INVALID;
    QCOMPARE(uint(aud_socket_open_udp(&rx, AUD_AF_INET)), 0u);
    aud_socket_address loop;
    // Port 0 lets the system pick a free one; the address read back after the bind is where the
    // sink must send.
    aud_socket_address_from_string(&loop, AUD_AF_INET, "127.0.0.1", 0);
    QCOMPARE(uint(aud_socket_bind(rx, &loop)), 0u);
    aud_socket_address dest;
    QCOMPARE(uint(aud_socket_get_local_address(rx, &dest)), 0u);
    // The receive loop has to end when no datagram is left; on a blocking socket it would hang.
    // Over loopback the pieces are already queued when the log call returns.
    aud_socket_set_blocking(rx, false);

    aud_log_t *log = aud_log_new();
    log->format_threshold = AUD_LOGLEVEL_VERBOSE;
    log->thresholds[AUD_LOG_SINK_NETWORK] = AUD_LOGLEVEL_ERROR;
    log->timestamp_mask |= AUD_LOG_TIMESTAMP_NETWORK;
    // The sink has two slots, each with its own socket and destination; this test uses the second
    // and the bad-socket test the first.
    QCOMPARE(uint(aud_socket_open_udp(&log->network[1].socket, AUD_AF_INET)), 0u);
    log->network[1].destination = dest;

    // A digit that changes every 100 bytes makes a lost, repeated or swapped piece visible when
    // the stream is compared.
    QByteArray message(3000, 'm');
    for (int i = 0; i < message.size(); i += 100)
        message[i] = char('0' + (i / 100) % 10);
    aud_log(log, AUD_LOGLEVEL_ERROR, "%s", message.constData());

    QList<int> sizes;
    QByteArray stream;
    char buf[2000];
    for (;;) {
        size_t len = sizeof buf;
        if (aud_socket_recv(rx, buf, &len) != AUD_SUCCESS)
            break;
        sizes << int(len);
        stream += QByteArray(buf, int(len));
    }
    // The timestamp, a blank, 'E', a blank: 18 bytes before the message.
    QCOMPARE(sizes, QList<int>({1458, 1458, 18 + 3000 - 2 * 1458}));
    QCOMPARE(stream.mid(15, 3), QByteArray(" E "));
    QCOMPARE(stream.mid(18), message);

    // A level above the sink's threshold sends nothing.
    aud_log(log, AUD_LOGLEVEL_WARNING, "quiet");
    size_t len = sizeof buf;
    // An empty non-blocking socket reports AUD_ERR_TIMEDOUT, which here means that nothing was
    // sent.
    QCOMPARE(uint(aud_socket_recv(rx, buf, &len)), uint(AUD_ERR_TIMEDOUT));
    aud_log_delete(log); // closes the sink's socket
    aud_socket_close(&rx);
    aud_env_release(env);
}

void tst_DanteEnvLog::badNetworkSocketDisablesSink()
{
    aud_log_t *log = aud_log_new();
    log->format_threshold = AUD_LOGLEVEL_VERBOSE;
    log->thresholds[AUD_LOG_SINK_NETWORK] = AUD_LOGLEVEL_VERBOSE;
    log->thresholds[AUD_LOG_SINK_CALLBACK] = AUD_LOGLEVEL_VERBOSE;
    log->callback = RecordCallback;
    // A valid descriptor that is not a socket makes the send fail in a way that cannot recover.
    const int notASocket = open("/dev/null", O_RDONLY | O_CLOEXEC);
    QVERIFY(notASocket >= 0);
    log->network[0].socket = notASocket;
    aud_socket_address_from_string(&log->network[0].destination, AUD_AF_INET, "127.0.0.1", 9);
    g_callback = CallbackRecord();
    aud_log(log, AUD_LOGLEVEL_ERROR, "hello");
    QCOMPARE(log->network[0].socket, -1);
    QVERIFY(!aud_socket_address_is_set(&log->network[0].destination));
    // The callback keeps only its last call, and that is the notice about the bad socket rather
    // than "hello": the failure is reported through the same logger's other sinks.
    QCOMPARE(g_callback.level, aud_log_level(AUD_LOGLEVEL_ERROR));
    QCOMPARE(g_callback.message,
             QByteArrayLiteral("aud_log: bad network logging socket ") + QByteArray::number(notASocket)
                 + " - network logging disabled: not a socket (42)");
    // fcntl fails on a closed descriptor, so the sink closed the one it was given.
    QCOMPARE(fcntl(notASocket, F_GETFD), -1); // closed with the sink
    aud_log_delete(log);
}

void tst_DanteEnvLog::processNetworkPieces()
{
    aud_env *env = nullptr;
    QCOMPARE(uint(aud_env_setup(&env)), 0u);
    aud_socket rx = AUD_SOCKET_INVALID;
    aud_socket_open_udp(&rx, AUD_AF_INET);
    aud_socket_address loop;
    aud_socket_address_from_string(&loop, AUD_AF_INET, "127.0.0.1", 0);
    QCOMPARE(uint(aud_socket_bind(rx, &loop)), 0u);
    aud_socket_set_blocking(rx, false);

    aud_log_process_settings *s = aud_log_process_get_settings();
    // The settings are shared by the whole process, so later tests need them back as they were.
    const aud_log_process_settings saved = *s;
    // Replacing the whole mask turns stderr off for this message.
    s->sinks = AUD_PLOG_SINK_NETWORK;
    aud_socket_get_local_address(rx, &s->network_destination);
    aud_socket_open_udp(&s->network_socket, AUD_AF_INET);
    const QByteArray message(5000, 'p');
    aud_log_process(AUD_PLOG_ERROR, "%s", message.constData());

    QList<int> sizes;
    QByteArray stream;
    char buf[2000];
    for (;;) {
        size_t len = sizeof buf;
        if (aud_socket_recv(rx, buf, &len) != AUD_SUCCESS)
            break;
        sizes << int(len);
        stream += QByteArray(buf, int(len));
    }
    // "E " and the message, cut at 4095 characters.
    QCOMPARE(sizes, QList<int>({1458, 1458, 4095 - 2 * 1458}));
    QCOMPARE(stream, QByteArray("E ") + message.left(4093));
    // Close before restoring: the saved copy holds -1, so the open descriptor would be lost.
    aud_socket_close(&s->network_socket);
    *s = saved;
    aud_socket_close(&rx);
    aud_env_release(env);
}

void tst_DanteEnvLog::threadsLogAtOnce()
{
    // This reference is held until the threads are joined, so no thread's release is the last one
    // and the logger stays alive while they write.
    aud_env *env = nullptr;
    QCOMPARE(uint(aud_env_setup(&env)), 0u);
    aud_log_t *log = env->log;
    log->format_threshold = AUD_LOGLEVEL_VERBOSE;
    log->thresholds[AUD_LOG_SINK_CALLBACK] = AUD_LOGLEVEL_VERBOSE;
    log->callback = CheckingCallback;
    g_mismatches = 0;
    g_received = 0;
    constexpr int kThreads = 4, kMessages = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([env, t] {
            aud_env *mine = nullptr;
            // Each thread also takes and drops its own reference, so the count is changed from
            // several threads at once; it must be back at 1 afterwards.
            aud_env_setup(&mine);
            // The letter belongs to the thread number, which is how CheckingCallback recognises
            // foreign text.
            const QByteArray tail(200, char('a' + t));
            for (int i = 0; i < kMessages; ++i)
                AUD_ENV_LOG_DEBUG(env, "thread %d message %d %s", t, i, tail.constData());
            aud_env_release(mine);
        });
    }
    // The counters and the reference count are final only after all threads have ended.
    for (std::thread &t : threads)
        t.join();
    // 4 threads with 300 messages each: 1200 calls, none lost or doubled.
    QCOMPARE(g_received.load(), kThreads * kMessages);
    QCOMPARE(g_mismatches.load(), 0);
    QCOMPARE(env->refcount, 1u);
    log->callback = nullptr;
    aud_env_release(env);
}

QTEST_GUILESS_MAIN(tst_DanteEnvLog)
#include "tst_DanteEnvLog.moc"
