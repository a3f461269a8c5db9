#pragma once

// The whole window against the switch emulator: a home of the test's own
// (no settings, snapshot or label file of another run gets in), the veth
// pair with the emulator at the far end, the basic settings the window
// starts with, the window itself with its message boxes answered, and what
// the tests do to it (wait in the event loop, click a device in the tree,
// save a screenshot). Needs root; the window tests of the queries and the
// terminals stand on EmulatorRig instead.

#include "EventLoopWait.h"
#include "FontSubstitution.h"
#include "MacAddress.h"
#include "NetnsVethPair.h"
#include "SwitchEmulatorProcess.h"
#include "TreeTestSupport.h"
#include "XvfbServer.h"

#include <QDir>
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

// Points HOME and the XDG folders at `home` and names the program as the
// window does, so that settings, snapshot and label files stay in it.
inline void UseWindowHome(const QString &home)
{
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/data").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.toUtf8());
    QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCoreApplication::setOrganizationName("Kalvex");
    QCoreApplication::setApplicationName("Tessavo");
    InstallFontSubstitutions();
}

// The tree item of the device, or null.
inline QTreeWidgetItem *TreeItemOf(QTreeWidget *tree, const QByteArray &mac)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toByteArray() == mac)
            return *it;
    }
    return nullptr;
}

// A user's click on the device's item in the window's tree; false when the
// item is missing or the window did not take the selection.
inline bool ClickTreeItem(VRDmonitor *window, const QByteArray &mac)
{
    auto *tree = window->findChild<QTreeWidget *>("treeWidget");
    QTreeWidgetItem *item = tree ? TreeItemOf(tree, mac) : nullptr;
    if (!item)
        return false;
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(item).center());
    return WaitInEventLoop([&] { return window->GetMACAddressSelectTree() == mac; }, 2000);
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
        UseWindowHome(m_home.path());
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

    QTreeWidgetItem *Item(const QByteArray &mac) { return TreeItemOf(Tree(), mac); }
    bool ClickItem(const QByteArray &mac) { return ClickTreeItem(window.get(), mac); }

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
