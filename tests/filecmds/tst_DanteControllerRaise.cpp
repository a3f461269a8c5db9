// Dante Controller's window brought to the front under a real X server
// (Xvfb): with no window manager it is raised in the stacking order, under
// an EWMH window manager (openbox) it is activated; a window whose title
// merely resembles it is not taken for it, and a raised window starts no
// second program.

#include "ModalCloser.h"
#include "SelectionTestSupport.h"
#include "TestSkip.h"
#include "XvfbServer.h"

#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace {

const QByteArray VRD = MakerMac(1);

std::vector<Window> WindowList(Display *display, const char *property)
{
    std::vector<Window> out;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, property, False), 0, 4096,
                           False, XA_WINDOW, &type, &format, &count, &after, &data)
            == Success
        && data && format == 32) {
        const auto *w = reinterpret_cast<const unsigned long *>(data);
        out.assign(w, w + count);
    }
    if (data)
        XFree(data);
    return out;
}

} // namespace

class tst_DanteControllerRaise : public QObject
{
    Q_OBJECT

private:
    SelectionFixture f;
    Display *m_display = nullptr;
    std::vector<Window> m_windows;
    QTemporaryDir m_folder;
    QString m_marker;

    Window Create(const QByteArray &title)
    {
        const Window root = DefaultRootWindow(m_display);
        const Window w = XCreateSimpleWindow(m_display, root, 10, 10, 300, 200, 0, 0, 0);
        XChangeProperty(m_display, w, XInternAtom(m_display, "_NET_WM_NAME", False),
                        XInternAtom(m_display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(title.constData()), title.size());
        XMapWindow(m_display, w);
        XSync(m_display, False);
        m_windows.push_back(w);
        return w;
    }
    void RemoveWindows()
    {
        for (Window w : m_windows)
            XDestroyWindow(m_display, w);
        m_windows.clear();
        XSync(m_display, False);
    }
    // Position in the root's stacking order, bottom first; -1 when not a child.
    int StackIndex(Window w)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count);
        const std::vector<Window> list(children, children + count);
        if (children)
            XFree(children);
        const auto it = std::find(list.begin(), list.end(), w);
        return it == list.end() ? -1 : int(it - list.begin());
    }
    bool HasRootProperty(const char *name)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        XGetWindowProperty(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, name, False), 0, 16, False,
                           AnyPropertyType, &type, &format, &count, &after, &data);
        if (data)
            XFree(data);
        return type != None && count > 0;
    }
    Window Active()
    {
        const std::vector<Window> active = WindowList(m_display, "_NET_ACTIVE_WINDOW");
        return active.empty() ? 0 : active.front();
    }
    void Activate(Window w)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 2;
        XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &e);
        XSync(m_display, False);
    }
    void Click()
    {
        f.window->Widget<QPushButton>("pushButtonDANTE")->click();
        // The look-up goes through a connection of its own; let the server
        // and a window manager act on it.
        XSync(m_display, False);
    }
    bool Started() { return QFile::exists(m_marker); }

private slots:
    void initTestCase()
    {
        m_display = XOpenDisplay(nullptr);
        QVERIFY(m_display);
        f.Create({{VRD, "VRD1-16"}});
        // A Dante Controller that would be started when no window is found.
        m_marker = m_folder.filePath("started");
        const QString program = m_folder.filePath("Dante/Dante Controller/DanteController.exe");
        QDir().mkpath(QFileInfo(program).absolutePath());
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\necho started > '%1'\n").arg(m_marker).toUtf8());
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        qputenv("ProgramFiles", QFile::encodeName(m_folder.path()));
    }
    void cleanupTestCase()
    {
        RemoveWindows();
        f.Destroy();
        XCloseDisplay(m_display);
    }
    void cleanup()
    {
        RemoveWindows();
        QFile::remove(m_marker);
    }

    void raisedWithoutWindowManager()
    {
        QVERIFY(WindowList(m_display, "_NET_CLIENT_LIST").empty());
        const Window dante = Create("Dante Controller - Device View");
        const Window cover = Create("Cover");
        const Window lower = Create("dante controller");
        QVERIFY(StackIndex(dante) < StackIndex(cover));
        ModalCloser closer;
        Click();
        QTRY_VERIFY(StackIndex(dante) > StackIndex(cover) && StackIndex(dante) > StackIndex(lower));
        QTest::qWait(200);
        QVERIFY2(!Started(), "a running Dante Controller is not started again");
        QVERIFY(closer.boxTexts.isEmpty());
    }

    void lookAlikeTitleStartsTheProgram()
    {
        Create("dante controller");
        Create("Dante Controlle");
        Click();
        QTRY_VERIFY(Started());
    }

    void activatedUnderWindowManager()
    {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty())
            QSKIP("openbox is not installed (tools/setup-deps.sh installs it)");
        QProcess wm;
        wm.setProgram(openbox);
        wm.setArguments({QStringLiteral("--sm-disable")});
        wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        wm.start();
        QVERIFY(wm.waitForStarted());
        // The work area comes once the window manager has taken over the
        // screen; its check window comes earlier, before it manages anything.
        QTRY_VERIFY_WITH_TIMEOUT(HasRootProperty("_NET_WORKAREA"), 10000);

        const Window dante = Create("Dante Controller");
        const Window other = Create("Other");
        auto managed = [this](Window w) {
            const std::vector<Window> list = WindowList(m_display, "_NET_CLIENT_LIST");
            return std::find(list.begin(), list.end(), w) != list.end();
        };
        // Generous waits: on a loaded machine the window manager can take
        // seconds to take on new windows and to pass the focus. A window
        // mapped while it was still starting can be missed by it; mapped
        // again, it asks the window manager anew.
        bool both = false;
        for (int attempt = 0; attempt < 3 && !both; ++attempt) {
            if (attempt > 0) {
                qInfo("windows not managed after %d s; mapping them again", attempt * 10);
                for (Window w : {dante, other}) {
                    if (!managed(w)) {
                        XUnmapWindow(m_display, w);
                        XMapWindow(m_display, w);
                    }
                }
                XSync(m_display, False);
            }
            both = QTest::qWaitFor([&] { return managed(dante) && managed(other); }, 10000);
        }
        QVERIFY2(both, qPrintable(QStringLiteral("managed: dante %1, other %2, window manager %3")
                                      .arg(managed(dante)).arg(managed(other))
                                      .arg(wm.state() == QProcess::Running ? "running" : "ended")));
        Activate(other);
        QTRY_COMPARE_WITH_TIMEOUT(Active(), other, 30000);

        Click();
        QTRY_COMPARE_WITH_TIMEOUT(Active(), dante, 30000);
        QTest::qWait(200);
        QVERIFY(!Started());

        RemoveWindows();
        wm.terminate();
        QVERIFY(wm.waitForFinished(5000));
    }
};

int main(int argc, char **argv)
{
    XvfbServer x;
    if (!x.Start())
        SkipWholeTest("Xvfb cannot be started here");
    x.UseDisplay();
    QApplication app(argc, argv);
    tst_DanteControllerRaise test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DanteControllerRaise.moc"
