#pragma once

// The real main window offscreen for the benchmarks that drive it: the
// application, test-mode paths, no message output, and the window built with
// its start-up message boxes answered. The window goes before the
// application.

#include "BenchMedian.h"
#include "TreeTestSupport.h"

#include <QApplication>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

class BenchWindow
{
public:
    BenchWindow(int &argc, char **argv) : m_app(Offscreen(argc), argv)
    {
        QStandardPaths::setTestModeEnabled(true);
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        BoxAnswerer startUp;
        m_window = std::make_unique<TreeTestWindow>();
    }
    ~BenchWindow() { Close(); }
    BenchWindow(const BenchWindow &) = delete;
    BenchWindow &operator=(const BenchWindow &) = delete;

    TreeTestWindow &Window() { return *m_window; }
    // Unhooks the benchmark's store, manager and facade and deletes the
    // window, before they go.
    void Close()
    {
        if (!m_window)
            return;
        m_window->model = nullptr;
        m_window->manager = nullptr;
        m_window->facade = nullptr;
        m_window->Tree()->clear();
        m_window.reset();
    }

private:
    // Before the application exists, so that it picks the offscreen platform.
    static int &Offscreen(int &argc)
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }

    QApplication m_app;
    std::unique_ptr<TreeTestWindow> m_window;
};

