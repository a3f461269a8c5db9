// Firmware progress from the transfer thread reaches the device dialog only
// while that dialog runs: once the window has let go of it, not one more value
// is emitted on it, so it can be deleted at once.
#include "CModelInfo.h"
#include "ShellTestSupport.h"

#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// Stands in for the device dialog: the same progress signal.
class ProgressDialog : public QObject
{
    Q_OBJECT

signals:
    void NotifyStatusFWUpdate(int value);
};

QtMessageHandler g_previous = nullptr;

// The callback writes a line per value; thousands of them say nothing here.
void DropProgressLines(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtDebugMsg && text.contains(QLatin1String("NotifyStatusFWUpdate")))
        return;
    g_previous(type, context, text);
}

} // namespace

class tst_FwProgress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noValueAfterDialogWent();

private:
    QTemporaryDir m_home;
};

void tst_FwProgress::initTestCase()
{
    QVERIFY(m_home.isValid());
    UseTemporaryHome(m_home.path());
    g_previous = qInstallMessageHandler(DropProgressLines);
}

void tst_FwProgress::noValueAfterDialogWent()
{
    BoxCloser boxes;
    auto window = MakeWindow();
    QVERIFY(!window->GetSlaveSettingDialog());
    QCOMPARE(CModelInfo::FwUpdateStatusCallback(1), 0);   // no dialog: dropped

    std::atomic<bool> stop{false};
    std::thread transfer([&stop] {
        for (int bytes = 0; !stop; bytes += 512) {
            CModelInfo::FwUpdateStatusCallback(bytes);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });

    int delivered = 0;
    for (int round = 0; round < 50; ++round) {
        auto *dialog = new ProgressDialog;
        std::atomic<bool> gone{false};
        std::atomic<int> late{0};
        std::atomic<int> emitted{0};
        // Direct: runs in the emitting thread, at the emit itself.
        connect(dialog, &ProgressDialog::NotifyStatusFWUpdate, dialog, [&](int) {
            emitted++;
            if (gone)
                late++;
        }, Qt::DirectConnection);
        window->SetSlaveSettingDialogObject(reinterpret_cast<SlaveSettingDialog *>(dialog), dialog);
        QTRY_VERIFY(emitted > 0);
        window->SetSlaveSettingDialogObject(nullptr, nullptr);
        gone = true;
        QTest::qWait(2);
        delete dialog;
        QCOMPARE(late.load(), 0);
        delivered += emitted;
    }
    stop = true;
    transfer.join();
    QVERIFY(delivered >= 50);
}

QTEST_MAIN(tst_FwProgress)
#include "tst_FwProgress.moc"
