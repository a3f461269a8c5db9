#pragma once

#include "CModelInfo.h"
#include "CNetworkManager.h"
#include "FakeNetworkController.h"
#include "VRDmonitor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <QMessageBox>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

// MACs of the fixtures: the maker's prefix for switches and access points,
// the Dante prefix for Dante devices, anything else for the rest.
inline QByteArray FixtureMac(const char *prefix, int n)
{
    return QByteArray::fromHex(prefix) + QByteArray(1, '\0') + QByteArray(1, char(n >> 8)) + QByteArray(1, char(n));
}
inline QByteArray MakerMac(int n) { return FixtureMac("a4c1e0", n); }
inline QByteArray DanteMac(int n) { return FixtureMac("001dc1", n); }
inline QByteArray OtherMac(int n) { return FixtureMac("0a0b0c", n); }

// The window with the monitoring objects a test gives it: the accessors are
// the seam through which the window's code reaches them.
class TreeTestWindow : public VRDmonitor
{
public:
    // The window's own objects run on a scripted facade of their own, so
    // that nothing leaves the machine; the window's code reaches the test's
    // objects through the accessors.
    TreeTestWindow() : VRDmonitor(std::make_unique<FakeNetworkController>()) {}

    CModelInfo *model = nullptr;
    CNetworkManager *manager = nullptr;
    FakeNetworkController *facade = nullptr;
    CSnapshot *snapshot = nullptr;

    // Runs once, inside the window's next look-up of the device store in the
    // GUI thread: a test's way into the middle of a refresh. The monitoring
    // threads look the store up too; they never take it.
    std::function<void()> onNextModelInfo;

    CModelInfo *GetModelInfo() override
    {
        if (QThread::currentThread() == thread()) {
            if (auto hook = std::exchange(onNextModelInfo, nullptr))
                hook();
        }
        return model;
    }
    CNetworkManager *GetNetworkManager() override { return manager; }
    CNetworkController *GetNetworkController() override { return facade; }
    CSnapshot *GetSnapshot() override { return snapshot; }
    QTreeWidget *Tree() { return findChild<QTreeWidget *>("treeWidget"); }
    QComboBox *AdapterCombo() { return findChild<QComboBox *>("comboBoxNetworkIF"); }
    template <class T> T *Widget(const char *name) { return findChild<T *>(name); }
};

// Answers the message boxes the code under test opens, from inside their
// nested event loops, and keeps what they said.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok, int delayMs = 0)
        : m_answer(answer), m_delayMs(delayMs)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }
    void SetAnswer(QMessageBox::StandardButton answer) { m_answer = answer; }
    // Runs once while the next box is open, before it is answered.
    void WhileOpen(std::function<void()> action) { m_whileOpen = std::move(action); }
    QStringList texts;
    int maxOpenAtOnce = 0;

private:
    void Poll()
    {
        int open = 0;
        QMessageBox *box = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible()) {
                ++open;
                box = b;
            }
        }
        maxOpenAtOnce = std::max(maxOpenAtOnce, open);
        if (!box)
            return;
        if (m_whileOpen) {
            auto action = std::move(m_whileOpen);
            m_whileOpen = nullptr;
            action();
            return;
        }
        if (m_delayMs > 0 && m_seen != box) {
            m_seen = box;
            m_since.start();
            return;
        }
        if (m_delayMs > 0 && m_since.elapsed() < m_delayMs)
            return;
        texts << box->text();
        if (QAbstractButton *button = box->button(m_answer))
            button->click();
        else
            box->reject();
        m_seen = nullptr;
    }

    QTimer m_timer;
    QMessageBox::StandardButton m_answer;
    int m_delayMs;
    std::function<void()> m_whileOpen;
    QMessageBox *m_seen = nullptr;
    QElapsedTimer m_since;
};
