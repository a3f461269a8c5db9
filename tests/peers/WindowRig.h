#pragma once

// The whole window against the switch emulator: a home of the test's own
// (no settings, snapshot or label file of another run gets in), the veth
// pair with the emulator at the far end, the basic settings the window
// starts with, the window itself with its message boxes answered, and what
// the tests do to it (wait in the event loop, click a device in the tree,
// save a screenshot). Needs root; the window tests of the queries and the
// terminals stand on EmulatorRig instead.

#include "FontSubstitution.h"
#include "MacAddress.h"
#include "NetnsVethPair.h"
#include "SwitchEmulatorProcess.h"
#include "TreeTestSupport.h"
#include "XvfbServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>
#include <QVariantMap>
#include <QtTest>

#include <memory>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSlack = 4;   // sanitizer builds run every step several times slower
#else
constexpr int kSlack = 1;
#endif

// Waits in the event loop, so that the window's refresh slots run; `took`
// gets the time it took.
template <class Condition>
bool WaitInEventLoop(Condition condition, int timeoutMs, qint64 *took = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    if (took)
        *took = clock.elapsed();
    return true;
}

class WindowRig
{
public:
    explicit WindowRig(const QString &tag) : pair(tag) {}
    ~WindowRig() { Stop(); }

    // The home, the pair and the emulator; the caller builds the network
    // with Emu before it opens the window.
    bool Start(QString *error)
    {
        if (!m_home.isValid())
            return Fail(error, "no temporary home");
        const QString home = m_home.path();
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home + "/data").toUtf8());
        qputenv("XDG_RUNTIME_DIR", home.toUtf8());
        QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCoreApplication::setOrganizationName("Kalvex");
        QCoreApplication::setApplicationName("Tessavo");
        InstallFontSubstitutions();
        return pair.Create(error) && emulator.Start(pair, error);
    }

    bool Emu(const QString &command) { return emulator.Command(command); }

    // The basic settings (keys below BasicConfigInfo/), then the window.
    void OpenWindow(const QVariantMap &settings)
    {
        {
            QSettings store;
            for (auto it = settings.cbegin(); it != settings.cend(); ++it)
                store.setValue("BasicConfigInfo/" + it.key(), it.value());
        }
        if (!boxes)
            boxes = std::make_unique<BoxAnswerer>(QMessageBox::Ok);
        ReopenWindow();
    }
    // A new window on the same home (for instance with another translation).
    void ReopenWindow()
    {
        CloseWindow();
        window = std::make_unique<VRDmonitor>();
        window->show();
        window->ApplyWindowGeometry();
    }
    void CloseWindow()
    {
        if (window)
            window->close();
        window.reset();
    }

    // Window first (its threads talk to the emulator), then the peers.
    void Stop()
    {
        CloseWindow();
        boxes.reset();
        emulator.Stop();
        pair.Remove();
    }

    template <class T> T *W(const QString &name) { return window->findChild<T *>(name); }
    QTreeWidget *Tree() { return W<QTreeWidget>("treeWidget"); }

    QTreeWidgetItem *Item(const QByteArray &mac)
    {
        for (QTreeWidgetItemIterator it(Tree()); *it; ++it) {
            if ((*it)->data(0, Qt::UserRole).toByteArray() == mac)
                return *it;
        }
        return nullptr;
    }

    // A user's click on the device's item in the tree; false when the item
    // is missing or the window did not take the selection.
    bool ClickItem(const QByteArray &mac)
    {
        QTreeWidgetItem *item = Item(mac);
        if (!item)
            return false;
        Tree()->scrollToItem(item);
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, Tree()->visualItemRect(item).center());
        return WaitInEventLoop([&] { return window->GetMACAddressSelectTree() == mac; }, 2000);
    }

    // The folder the screenshots go to, beside the build's binaries.
    static QString ScreenshotFolder()
    {
        const QString binary = qEnvironmentVariable("TESS_BINARY_DIR");
        const QString folder = (binary.isEmpty() ? QDir::currentPath() : binary) + "/screenshots";
        QDir().mkpath(folder);
        return folder;
    }
    // The widget as drawn now, saved under the name; the path, empty when
    // it could not be saved.
    static QString Save(QWidget *widget, const QString &name)
    {
        QCoreApplication::processEvents();
        const QString path = ScreenshotFolder() + "/" + name;
        if (!widget->grab().save(path))
            return QString();
        qInfo("saved %s", qPrintable(path));
        return path;
    }

    NetnsVethPair pair;
    SwitchEmulatorProcess emulator;
    std::unique_ptr<BoxAnswerer> boxes;
    std::unique_ptr<VRDmonitor> window;

private:
    static bool Fail(QString *error, const char *what)
    {
        if (error)
            *error = QString::fromLatin1(what);
        return false;
    }

    QTemporaryDir m_home;
};

// The test program on an X server of its own (offscreen when Xvfb cannot
// start), so that the window is drawn by a real window system.
#define TESS_XVFB_TEST_MAIN(TestClass)                                                                                 \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        XvfbServer x;                                                                                                  \
        XvfbServer::UseForThisProcess(x);                                                                              \
        QApplication app(argc, argv);                                                                                  \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
