// The window seam at exit: a thread that found the window just before it was
// cleared finishes its call before the window goes.
#include "FakeMainWindow.h"
#include "MacAddress.h"

#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// What the held call saw once it went on, and what holds it: plain statics,
// none of the window's own members, so the old order (window deleted
// mid-call) shows as a wrong answer rather than a crash or a hang.
std::atomic<bool> s_destroyed{false};
std::atomic<bool> s_sawDestroyed{false};
std::mutex s_mutex;
std::condition_variable s_changed;
bool s_entered = false;
bool s_release = false;

void Release()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_release = true;
    s_changed.notify_all();
}

// A window whose adapter-MAC answer waits until the test lets it go, as a
// call under way at the moment of exit would.
class HeldWindow : public FakeMainWindow
{
public:
    // Cleared first, as the real window does, so no call runs while the
    // window is half gone.
    ~HeldWindow() override { IMainWindow::ClearMainWindow(this); }

    int GetNetworkIFMacAddress(QByteArray &mac) override
    {
        std::unique_lock<std::mutex> lock(s_mutex);
        s_entered = true;
        s_changed.notify_all();
        s_changed.wait(lock, [] { return s_release; });
        lock.unlock();
        s_sawDestroyed = s_destroyed.load();
        mac = QByteArray::fromHex("0002030405ff");
        return 0;
    }
};

} // namespace

class tst_WindowSeam : public QObject
{
    Q_OBJECT

private slots:
    void clearingWaitsForCallInFlight();
};

void tst_WindowSeam::clearingWaitsForCallInFlight()
{
    auto *window = new HeldWindow;
    QByteArray seen;
    // The core's own look-up, as the device access threads make it.
    std::thread caller([&seen] { seen = GetNetworkIFMacAddress(); });
    {
        std::unique_lock<std::mutex> lock(s_mutex);
        s_changed.wait(lock, [] { return s_entered; });
    }

    std::atomic<bool> deleted{false};
    std::thread closer([&] {
        delete window;
        s_destroyed = true;
        deleted = true;
    });
    // Without the wait the window is deleted at once: give that the chance
    // before the call goes on. With it, the delete ends after the call.
    const bool deletedWhileCalled = QTest::qWaitFor([&] { return deleted.load(); }, 300);
    Release();
    closer.join();
    caller.join();

    QVERIFY(!deletedWhileCalled);
    QVERIFY(!s_sawDestroyed.load());
    QCOMPARE(seen, QByteArray::fromHex("0002030405ff"));
    QVERIFY(!IMainWindow::GetMainWindow());
    QVERIFY(GetNetworkIFMacAddress().isEmpty());
}

QTEST_GUILESS_MAIN(tst_WindowSeam)
#include "tst_WindowSeam.moc"
