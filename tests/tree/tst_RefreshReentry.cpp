// The window's refresh slots reached again from a message box's event loop
// inside one of them: the window goes on, and the inner refresh is drawn once
// the outer one has finished, not in the middle of it.

#include "SelectionTestSupport.h"

#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

const QByteArray VRD = MakerMac(1), K420 = MakerMac(2), K430 = MakerMac(3);
const QByteArray PC = OtherMac(1);

// Ends the program with a message when the test has not come back in time: a
// window waiting on itself fails the test instead of hanging the run.
class Watchdog
{
public:
    explicit Watchdog(std::chrono::seconds limit)
        : m_thread([this, limit] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, limit, [this] { return m_over; })) {
                  std::fprintf(stderr, "FAIL: the window did not come back from the refresh within %lld s\n",
                               static_cast<long long>(limit.count()));
                  std::_Exit(1);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_over = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_over = false;
    std::thread m_thread;
};

} // namespace

class tst_RefreshReentry : public QObject
{
    Q_OBJECT

private:
    SelectionFixture f;

private slots:
    void init()
    {
        f.Create({{VRD, "VRD1-16"}, {K420, "KMT420-8G"}, {K430, "KMT430-8G"}});
        f.UseAdapter(PC);
        f.SeeVrd1(VRD);
        f.Refresh({Entry(VRD, 1, PC), Entry(VRD, 2, K420)});
        QVERIFY(f.Item(K420));
        f.Click(K420);
    }
    void cleanup() { f.Destroy(); }

    // A box inside the detail refresh; from its loop the network state
    // refresh that a monitoring signal brings.
    void refreshInsideABoxOfARefresh_data()
    {
        QTest::addColumn<QByteArray>("outer");
        QTest::newRow("detail text") << QByteArray("updateDetailDevInfo");
        QTest::newRow("device table") << QByteArray("requestListUpdate");
        QTest::newRow("front panel") << QByteArray("updateConnectPortInfo");
    }
    void refreshInsideABoxOfARefresh()
    {
        QFETCH(QByteArray, outer);
        const Watchdog watchdog(std::chrono::seconds(30));

        BoxAnswerer boxes;
        bool innerReturned = false;
        bool drawnInside = true;
        boxes.WhileOpen([&] {
            f.manager->SetCompareMatchInfoListForTest(
                {Entry(VRD, 1, PC), Entry(VRD, 2, K420), Entry(VRD, 3, K430)});
            f.window->updateNetworkState();
            innerReturned = true;
            drawnInside = f.Item(K430) != nullptr;
        });
        f.window->onNextModelInfo = [this] {
            QMessageBox::warning(f.window.get(), "test", "a box inside the refresh", QMessageBox::Ok);
        };
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), outer.constData(), Qt::DirectConnection));

        QCOMPARE(boxes.texts, QStringList{"a box inside the refresh"});
        QVERIFY(innerReturned);
        QVERIFY(!drawnInside);
        QVERIFY(f.Item(K430));
    }
};

QTEST_MAIN(tst_RefreshReentry)
#include "tst_RefreshReentry.moc"
