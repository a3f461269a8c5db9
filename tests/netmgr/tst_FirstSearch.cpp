// The first search of a start: the window starts the monitor before it has
// chosen the adapter, so the monitor's first turn finds none. That search is
// neither counted nor logged as sent, and goes out as soon as the adapter is
// there, long before the next period (60 s here), so the tree does not come
// a period late. The real facade and manager against the switch emulator on
// a veth pair. Needs root.

#include "CModelInfo.h"
#include "CNetworkController.h"
#include "CNetworkManager.h"
#include "CWinPcapController.h"
#include "DebugLines.h"
#include "FakeMainWindow.h"
#include "NetnsVethPair.h"
#include "SwitchEmulatorProcess.h"
#include "TestSkip.h"

#include <QStandardPaths>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Counts the monitor's searches: those it tried and those that went out.
class CountingFacade : public CNetworkController
{
public:
    using CNetworkController::Link;

    int NetworkSearch() override
    {
        const int result = CNetworkController::NetworkSearch();
        ++tried;
        if (result == 0)
            ++sent;
        return result;
    }

    std::atomic<int> tried{0};
    std::atomic<int> sent{0};
};

QByteArray MakerSwitchMac()
{
    return QByteArray::fromHex(QByteArray(TESS_MAKER_OUI_1) + "200001");
}

} // namespace

class tst_FirstSearch : public QObject
{
    Q_OBJECT

private slots:
    void firstSearchGoesOutWhenTheAdapterOpens()
    {
        RequireRootOrSkip();
        QStandardPaths::setTestModeEnabled(true);
        NetnsVethPair pair(QStringLiteral("fse"));
        SwitchEmulatorProcess emulator;
        QString error;
        QVERIFY2(pair.Create(&error) && emulator.Start(pair, &error), qPrintable(error));
        QVERIFY(emulator.Command(QStringLiteral("switches 1")));
        QVERIFY(emulator.Command(QStringLiteral("mac 1 %1").arg(SwitchEmulatorProcess::MacText(MakerSwitchMac()))));
        const QRegularExpression searchFrame(QStringLiteral("^rx search "));
        const QString sentLine = QStringLiteral("[Send] NetworkSearch");

        DebugLines log(DebugLines::Quiet);
        FakeMainWindow window;   // no adapter chosen yet
        window.SetBasicSettings(60, 3, 1800);
        auto info = std::make_unique<CModelInfo>();
        window.SetModelInfo(info.get());
        auto facade = std::make_unique<CountingFacade>();
        window.SetNetworkController(facade.get());
        QCOMPARE(facade->ClearSwitchData(), 0);
        QCOMPARE(facade->Start(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(facade->Link().AdapterWatchPasses() >= 1, 5000);
        auto manager = std::make_unique<CNetworkManager>();
        window.SetNetworkManager(manager.get());
        QCOMPARE(manager->StartAllThread(), 0);

        // The monitor's first turn, with no adapter: nothing went out, and
        // nothing says it did.
        QTRY_VERIFY_WITH_TIMEOUT(facade->tried.load() >= 1, 5000);
        QCOMPARE(facade->sent.load(), 0);
        QCOMPARE(log.Count(sentLine), 0);
        QCOMPARE(emulator.Count(searchFrame), 0);

        // The window chooses and opens the adapter.
        window.SetNetworkIF(pair.HostInterface().toLatin1(), pair.HostMac());
        QCOMPARE(facade->ChangeNetworkIF(), 0);

        // One search goes out on it, well inside the 60 s period, and its
        // reply makes the switch known.
        QVERIFY(emulator.WaitFor(searchFrame, 1, 20000));
        auto knows = [&] {
            QList<SlaveConnectInfo> list;
            manager->GetSlaveConnectInfoList(list);
            return list.size() == 1 && list.first().GetMacAddr() == MakerSwitchMac();
        };
        QTRY_VERIFY_WITH_TIMEOUT(knows(), 10000);
        QCOMPARE(facade->sent.load(), 1);
        QCOMPARE(log.Count(sentLine), 1);
        QCOMPARE(emulator.Count(searchFrame), 1);

        manager->EndAllThread();
        facade->Stop();
        QTRY_VERIFY_WITH_TIMEOUT(manager->IsFinishAllThread() && facade->AreThreadsStopped(), 5000);
        window.SetNetworkManager(nullptr);
        manager.reset();
        window.SetNetworkController(nullptr);
        facade.reset();
        window.SetModelInfo(nullptr);
        info.reset();
        emulator.Stop();
        pair.Remove();
    }
};

QTEST_GUILESS_MAIN(tst_FirstSearch)
#include "tst_FirstSearch.moc"
