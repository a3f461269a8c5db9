// The comparison's list dump: off by default, on by a logging rule, and never
// written while this thread holds one of the manager's mutexes.
#include "COrderedMutex.h"
#include "CompareTestSupport.h"
#include "FakeMainWindow.h"
#include "NetworkSearchReply.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

struct Line
{
    QString text;
    QByteArray category;
    uint32_t heldRanks;
};

std::mutex g_mutex;
QList<Line> g_lines;

void Capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtDebugMsg)
        return;
    // Asked in the writing thread: the manager's mutexes it holds now.
    const uint32_t held = COrderedMutex::HeldByThisThread();
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.append({text, QByteArray(context.category ? context.category : ""), held});
}

// A list header or entry of the comparison's dump, or a known port of a
// search reply, whatever category it went to.
bool IsDumpLine(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral(":L\\d+: (-- (TermConnect|Connect|Snap|Match)List\\(\\d+\\) -| \\(none\\)$|\\[\\d+\\](\\[\\d+\\])? "
                       "Parent:.*MacAddr:[0-9a-f:]+(  StatusFlg:\\w+)?$| +\\[-\\] Parent:)"));
    return re.match(text).hasMatch();
}

NetworkSearchReply Reply(const QByteArray &sw, const QList<QPair<int, QByteArray>> &ports)
{
    NetworkSearchReply r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.mac, sw.constData(), 6);
    std::strncpy(r.modelName, "KMT420-8G", sizeof r.modelName - 1);
    for (const auto &p : ports)
        std::memcpy(r.portMac[p.first - 1], p.second.constData(), 6);
    r.portCount = 28;
    return r;
}

ConnectInfo C(const QByteArray &parent, int port, const QByteArray &mac)
{
    return ConnectInfo(parent, port, mac);
}

enum Path { SearchReply, LossCheck };

} // namespace

Q_DECLARE_METATYPE(Path)

class tst_CompareDump : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dumpsByRule_data();
    void dumpsByRule();
    void afterUnlockWaitsForTheLastUnlock();

private:
    FakeMainWindow m_window;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<CSnapshot> m_snap;
    std::unique_ptr<CNetworkManager> m_manager;
    QtMessageHandler m_previous = nullptr;
};

void tst_CompareDump::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_snap = std::make_unique<CSnapshot>();
    m_manager = std::make_unique<CNetworkManager>();
    m_manager->SetJobFactories({});
    m_manager->SetModelServices({});
    m_manager->SetCompareServices(TestCompareServices({{kS1, ModelTypeSwitch}, {kS2, ModelTypeSwitch}}));
    m_window.SetNetworkIF("eth0", kPc);
    m_window.SetBasicSettings(3, 1, 1800);
    m_window.SetSnapshot(m_snap.get());
    m_window.SetNetworkManager(m_manager.get());
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.clear();
}

void tst_CompareDump::cleanup()
{
    if (m_previous)
        qInstallMessageHandler(m_previous);
    m_previous = nullptr;
    QLoggingCategory::setFilterRules(QString());
    m_window.SetSnapshot(nullptr);
    m_window.SetNetworkManager(nullptr);
    m_manager.reset();
    m_snap.reset();
    m_home.reset();
}

void tst_CompareDump::dumpsByRule_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<Path>("path");
    QTest::addColumn<bool>("dumps");
    QTest::addColumn<bool>("lines");
    QTest::newRow("default, search reply") << QString() << SearchReply << false << true;
    QTest::newRow("default, loss check") << QString() << LossCheck << false << true;
    QTest::newRow("dump on, search reply") << "tessaline.dump.debug=true" << SearchReply << true << true;
    QTest::newRow("dump on, loss check") << "tessaline.dump.debug=true" << LossCheck << true << true;
    QTest::newRow("all debug off") << "*.debug=false" << SearchReply << false << false;
}

void tst_CompareDump::dumpsByRule()
{
    QFETCH(QString, rules);
    QFETCH(Path, path);
    QFETCH(bool, dumps);
    QFETCH(bool, lines);

    // D1 moved from S1 port 2 to S2 port 4; D2 where the snapshot has it.
    QCOMPARE(LoadSnapshot(*m_snap, m_home->path(), {C(kS1, 2, kD1), C(kS1, 3, kD2), C(kS1, 8, kS2)}), 0);
    const NetworkSearchReply s1 = Reply(kS1, {{1, kPc}, {3, kD2}, {8, kS2}});
    const NetworkSearchReply s2 = Reply(kS2, {{4, kD1}, {8, kS1}});
    if (path == LossCheck) {
        // Both answer, then S2 falls silent: the second check drops it.
        m_manager->UpdateNetworkInfo(&s1);
        m_manager->UpdateNetworkInfo(&s2);
        m_manager->DeleteConnectInfoListLostCntOver();
        m_manager->UpdateNetworkInfo(&s1);
    }

    QLoggingCategory::setFilterRules(rules);
    m_previous = qInstallMessageHandler(Capture);
    if (path == SearchReply) {
        m_manager->UpdateNetworkInfo(&s1);
        m_manager->UpdateNetworkInfo(&s2);
        m_manager->UpdateNetworkInfo(&s1);   // nothing new: its known ports only
    } else {
        m_manager->DeleteConnectInfoListLostCntOver();
    }
    qInstallMessageHandler(m_previous);
    m_previous = nullptr;
    QLoggingCategory::setFilterRules(QString());

    QList<Line> captured;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        captured = g_lines;
    }
    // The separator, each pass's size line and each list's header, with the
    // pass the line names, in the order they came.
    static const QRegularExpression sizeLine(QStringLiteral(":L\\d+: \\[(\\d+)\\] Cnct:"));
    static const QRegularExpression listHeader(QStringLiteral(":L\\d+: -- (\\w+)List\\((\\d+)\\) -"));
    QStringList dumpLines, underLock, wrongCategory, order;
    for (const Line &l : qAsConst(captured)) {
        if (l.text.contains(QLatin1String("=========")))
            order << QStringLiteral("separator");
        const QRegularExpressionMatch size = sizeLine.match(l.text);
        if (size.hasMatch())
            order << QStringLiteral("size ") + size.captured(1);
        if (!IsDumpLine(l.text))
            continue;
        dumpLines << l.text;
        const QRegularExpressionMatch header = listHeader.match(l.text);
        if (header.hasMatch())
            order << header.captured(1) + QLatin1Char(' ') + header.captured(2);
        if (l.heldRanks != 0)
            underLock << QStringLiteral("0x%1 %2").arg(l.heldRanks, 0, 16).arg(l.text);
        if (l.category != "tessaline.dump")
            wrongCategory << QString::fromLatin1(l.category) + QLatin1Char(' ') + l.text;
    }
    QVERIFY2(underLock.isEmpty(), qPrintable(underLock.mid(0, 3).join('\n')));
    QVERIFY2(wrongCategory.isEmpty(), qPrintable(wrongCategory.mid(0, 3).join('\n')));
    // The lines that say what a comparison did stay with the default rules.
    QCOMPARE(!order.isEmpty(), lines);
    if (!dumps) {
        QVERIFY2(dumpLines.isEmpty(), qPrintable(dumpLines.mid(0, 3).join('\n')));
        return;
    }
    // Each comparison: the separator, the lists before the first pass (0),
    // then every pass's size line followed by its lists, each line naming
    // its own pass.
    const int comparisons = path == SearchReply ? 2 : 1;
    QStringList expectedOrder;
    for (int c = 0; c < comparisons; ++c) {
        expectedOrder << "separator";
        for (int pass = 0; pass <= 8; ++pass) {
            const QString n = QString::number(pass);
            if (pass > 0)
                expectedOrder << "size " + n;
            expectedOrder << "TermConnect " + n << "Connect " + n << "Snap " + n << "Match " + n;
        }
    }
    QCOMPARE(order, expectedOrder);
    // The snapshot's place of D1, in the last pass's match list.
    const QString last = QStringLiteral("Parent:00:a0:de:00:00:01  Port:02  MacAddr:00:00:00:00:00:d1  StatusFlg:LACK");
    bool found = false;
    for (const QString &l : qAsConst(dumpLines))
        found = found || l.endsWith(last);
    QVERIFY2(found, qPrintable(dumpLines.join('\n')));
    if (path == SearchReply)
        QCOMPARE(dumpLines.filter(QRegularExpression("\\[-\\] Parent:00:a0:de:00:00:01  Port:0[138]  ")).size(), 3);
}

void tst_CompareDump::afterUnlockWaitsForTheLastUnlock()
{
    QStringList done;
    COrderedMutex outer(0);
    COrderedMutex inner(3);
    COrderedMutex::AfterUnlock([&] { done << QStringLiteral("unlocked"); });
    QCOMPARE(done, QStringList{"unlocked"});
    done.clear();
    {
        std::lock_guard<COrderedMutex> a(outer);
        {
            std::lock_guard<COrderedMutex> b(inner);
            COrderedMutex::AfterUnlock([&] { done << QStringLiteral("first %1").arg(COrderedMutex::HeldByThisThread()); });
        }
        COrderedMutex::AfterUnlock([&] { done << QStringLiteral("second %1").arg(COrderedMutex::HeldByThisThread()); });
        QCOMPARE(done, QStringList{});
    }
    QCOMPARE(done, (QStringList{"first 0", "second 0"}));
}

QTEST_GUILESS_MAIN(tst_CompareDump)
#include "tst_CompareDump.moc"
