// The chosen adapter's MAC changes while the window monitors (a docking
// station or a MAC randomiser does this; the adapter keeps its name): the
// frames sent afterwards carry the new MAC as their source, the window hands
// out the new MAC, and the combo box remembers it for a later reselection.
// The whole window against the switch emulator on a veth pair. Needs root.

#include "TestSkip.h"
#include "WindowRig.h"

#include <QComboBox>

class tst_AdapterMacChange : public QObject
{
    Q_OBJECT

private:
    WindowRig m_rig{QStringLiteral("amc")};

    // Searches that reached the emulator with this Ethernet source.
    static QRegularExpression SearchFrom(const QString &etherSource)
    {
        return QRegularExpression(QStringLiteral("^rx search .* ether=%1 ").arg(etherSource));
    }
    bool WaitForSearches(const QRegularExpression &pattern, int count)
    {
        return WaitInEventLoop([&] { return m_rig.emulator.Count(pattern) >= count; }, 8000 * kSlack);
    }

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        QString error;
        QVERIFY2(m_rig.Start(&error), qPrintable(error));
        QVERIFY(m_rig.Emu(QStringLiteral("switches 1")));
        m_rig.OpenWindow({{"MoniTimeIntSlave", 2}});
    }

    void cleanupTestCase() { m_rig.Stop(); }

    void framesFollowTheAdaptersNewMac()
    {
        const QByteArray oldMac = m_rig.pair.HostMac();
        const QByteArray newMac = QByteArray::fromHex("02540000a7e5");
        const QString oldText = SwitchEmulatorProcess::MacText(oldMac);
        const QString newText = SwitchEmulatorProcess::MacText(newMac);
        QVERIFY(WaitForSearches(SearchFrom(oldText), 1));

        QString error;
        QVERIFY2(NetnsVethPair::RunIp({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("dev"),
                                       m_rig.pair.HostInterface(), QStringLiteral("address"), newText},
                                      &error),
                 qPrintable(error));
        m_rig.emulator.MarkLog();
        QVERIFY2(WaitForSearches(SearchFrom(newText), 1), qPrintable(m_rig.emulator.Log().join('\n')));

        // From the first such frame on, none carries the old MAC, in its
        // header or in its message.
        m_rig.emulator.MarkLog();
        QVERIFY(WaitForSearches(SearchFrom(newText), 2));
        QCOMPARE(m_rig.emulator.Count(QRegularExpression(oldText)), 0);
        QCOMPARE(m_rig.emulator.Count(QRegularExpression(QStringLiteral("source-mismatch"))), 0);
        QCOMPARE(m_rig.emulator.Count(QRegularExpression(QStringLiteral("^rx search .* src=%1 ").arg(newText))), 2);

        QByteArray handedOut;
        m_rig.window->GetNetworkIFMacAddress(handedOut);
        QCOMPARE(handedOut, newMac);
        auto *combo = m_rig.W<QComboBox>(QStringLiteral("comboBoxNetworkIF"));
        QVERIFY(combo);
        QVERIFY(WaitInEventLoop([&] { return combo->currentData(Qt::UserRole).toByteArray() == newMac; }, 2000));
        QCOMPARE(combo->currentData(Qt::UserRole + 1).toString(), m_rig.pair.HostInterface());
    }
};

TESS_XVFB_TEST_MAIN(tst_AdapterMacChange)
#include "tst_AdapterMacChange.moc"
