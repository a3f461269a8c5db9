// The whole window against the switch emulator in a network namespace, as
// root: a fan-stop trap and a loop trap from a switch become notification
// and history rows within one monitor period, and the end of each condition
// becomes a history row.

#include "TestSkip.h"
#include "WindowRig.h"

#include <QPushButton>
#include <QTableWidget>

namespace {

constexpr int kPeriodMs = 2000;   // the monitor period of the run

const QByteArray VRD = MakerMac(1);
const QByteArray SW = MakerMac(2);   // a KMT420-8G: it reports its fan, the VRD1 series does not

const QString kFanStop = QString::fromUtf8("カルベクススイッチのファンが停止しています。");
const QString kFanCleared = QString::fromUtf8("カルベクススイッチのファン停止が解消されました。");
const QString kLoop = QString::fromUtf8("カルベクススイッチのポート(4)でループが発生しています。");
const QString kLoopCleared = QString::fromUtf8("カルベクススイッチのループが解消されました。");

} // namespace

class tst_MessagesEndToEnd : public QObject
{
    Q_OBJECT

private:
    WindowRig m_rig{QStringLiteral("msg")};
    std::unique_ptr<VRDmonitor> &m_window = m_rig.window;

    void Emu(const QString &command) { QVERIFY2(m_rig.Emu(command), qPrintable(command)); }
    template <class T> T *W(const char *name) { return m_rig.W<T>(name); }
    // The text of the row for the switch, "" when the table has no row.
    QString Row(int row)
    {
        auto *table = W<QTableWidget>("tableWidgetMessage");
        if (row >= table->rowCount() || !table->item(row, 1))
            return QString();
        const QString text = table->item(row, 1)->text();
        const QString prefix = "[" + MacBytesToText(SW) + "] ";
        if (!text.startsWith(prefix))
            return "foreign:" + text;
        const QString rest = text.mid(prefix.size());   // the name, ":", the message
        return rest.mid(rest.indexOf(':') + 1);
    }
    bool NotifyOpen() { return W<QPushButton>("pushButtonNotify")->isChecked(); }
    bool HistoryOpen() { return W<QPushButton>("pushButtonHistory")->isChecked(); }
    template <class Condition>
    bool WaitFor(Condition condition, int timeoutMs, qint64 *took = nullptr)
    {
        return WaitInEventLoop(condition, timeoutMs, took);
    }
    // A trap's condition: its notification row within one period, with the
    // history row of it; then, after `clear`, the history row of its end.
    void ConditionComesAndGoes(const QString &trap, const QString &shown, const QString &clear,
                               const QString &cleared)
    {
        qint64 took = 0;
        Emu(trap);
        QVERIFY2(WaitFor([&] { return NotifyOpen() && Row(0) == shown; }, kPeriodMs * kSlack, &took),
                 qPrintable(Row(0)));
        qInfo("notification row after %lld ms", took);
        QTest::mouseClick(W<QPushButton>("pushButtonHistory"), Qt::LeftButton);
        QVERIFY(HistoryOpen());
        QCOMPARE(Row(0), shown);

        if (!clear.isEmpty())
            Emu(clear);
        // The end is found at a period's end; the area goes back to the
        // history, which lists it first.
        QVERIFY2(WaitFor([&] { return HistoryOpen() && Row(0) == cleared; }, 3 * kPeriodMs * kSlack, &took),
                 qPrintable(Row(0)));
        qInfo("end in the history after %lld ms", took);
        QCOMPARE(Row(1), shown);
        QList<NetworkCautionInfo> cautions;
        m_window->GetNetworkManager()->GetNetowrkCautionInfo(cautions);
        QVERIFY(cautions.isEmpty());
        QTest::mouseClick(W<QPushButton>("pushButtonAllDeleteHistory"), Qt::LeftButton);
        QTest::mouseClick(W<QPushButton>("pushButtonHistory"), Qt::LeftButton);
        QVERIFY(!HistoryOpen() && !NotifyOpen());
    }

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        QString error;
        QVERIFY2(m_rig.Start(&error), qPrintable(error));
        Emu("switches 2");
        Emu("mac 1 " + MacBytesToText(VRD));
        Emu("model 1 VRD1-16");
        Emu("ports 1 16");
        Emu("param 1 0x0103 0 0 text S1001");
        Emu("mac 2 " + MacBytesToText(SW));
        Emu("model 2 KMT420-8G");
        Emu("ports 2 8");
        Emu("param 2 0x0103 0 0 text S1002");
        Emu("neighbour 1 1 " + MacBytesToText(m_rig.pair.HostMac()));
        Emu("neighbour 1 2 " + MacBytesToText(SW));
        Emu("neighbour 2 1 " + MacBytesToText(VRD));
        Emu("param 2 0x010a * * int 2");   // the fan runs

        m_rig.OpenWindow({{"MoniTimeIntSlave", kPeriodMs / 1000}});
        // Events of a switch count once the search has placed it.
        QVERIFY2(WaitFor([&] {
                     QList<CompareMatchInfo> list;
                     m_window->GetNetworkManager()->GetNetworkTreeInfo(list);
                     for (const CompareMatchInfo &e : qAsConst(list)) {
                         if (e.GetMacAddr() == SW || e.GetParentMacAddr() == SW)
                             return true;
                     }
                     return false;
                 }, 3 * kPeriodMs * kSlack),
                 "the switch was not found");
    }

    void cleanupTestCase() { m_rig.Stop(); }

    void fanStop()
    {
        Emu("param 2 0x010a * * int 1");
        ConditionComesAndGoes("trap 2 0 22", kFanStop, "param 2 0x010a * * int 2", kFanCleared);
    }

    // A loop that the switch stops reporting ends by itself.
    void loop() { ConditionComesAndGoes("trap 2 0 23 4", kLoop, QString(), kLoopCleared); }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tst_MessagesEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MessagesEndToEnd.moc"
