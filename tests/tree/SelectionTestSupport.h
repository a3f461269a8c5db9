#pragma once

// The window on test-owned stores, for the tests of what a selection shows:
// the reference-node box, the device selection, the device table and the
// detail text. Devices are known by their model names; the comparison list
// is set directly.

#include "CSnapshot.h"
#include "MacAddress.h"
#include "NetworkSearchReply.h"
#include "TreeTestSupport.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include <cstring>

struct SelectionFixture
{
    std::unique_ptr<CModelInfo> model;
    std::unique_ptr<CNetworkManager> manager;
    std::unique_ptr<CSnapshot> snapshot;
    std::unique_ptr<TreeTestWindow> window;

    void Create(const QList<QPair<QByteArray, QString>> &models)
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("Kalvex");
        QCoreApplication::setApplicationName("Tessavo");
        QSettings().clear();
        QFile::remove(CSnapshot::GetSnapshotFilePath());
        QFile::remove(CModelInfo::GetLabelSettingFilePath());
        {
            // The start-up boxes: no adapter on the window's own facade, no OUI file.
            BoxAnswerer startUp;
            window = std::make_unique<TreeTestWindow>();
        }
        model = std::make_unique<CModelInfo>();
        manager = std::make_unique<CNetworkManager>();
        snapshot = std::make_unique<CSnapshot>();
        // The comparison list is the test's: no background reader may work it
        // out again from lists the test never filled. The manager gets no
        // terminal threads or jobs, and the store's workers are gone before
        // the window's first selection would start them.
        manager->SetJobFactories({});
        model->EndAllThread();
        QVERIFY(QTest::qWaitFor([this] { return model->IsFinishAllThread(); }, 10000));
        window->model = model.get();
        window->manager = manager.get();
        window->snapshot = snapshot.get();
        for (const auto &m : models)
            model->SetModelDataModelName(m.first, m.second);
    }

    void Destroy()
    {
        window.reset();
        snapshot.reset();
        manager.reset();
        model.reset();
    }

    // The PC's adapter, chosen in the adapter box: the root of the comparison.
    void UseAdapter(const QByteArray &mac)
    {
        {
            const QSignalBlocker blocker(window->AdapterCombo());
            window->AdapterCombo()->addItem("eth-test", mac);
            window->AdapterCombo()->setCurrentIndex(window->AdapterCombo()->count() - 1);
        }
        window->ProcChangeNewtworkIF(window->AdapterCombo()->count() - 1, mac);
    }

    // The manager has seen a switch of the VRD1 series answer the search.
    void SeeVrd1(const QByteArray &mac)
    {
        NetworkSearchReply reply{};
        std::memcpy(reply.mac, mac.constData(), 6);
        std::strcpy(reply.modelName, "VRD1-16");
        manager->UpdateNetworkInfo(&reply);
    }

    // The comparison result, and the refresh that a network-state change runs.
    void Refresh(const QList<CompareMatchInfo> &list)
    {
        manager->SetCompareMatchInfoListForTest(list);
        window->updateNetworkState();
    }

    QTreeWidgetItem *Item(const QByteArray &mac)
    {
        for (QTreeWidgetItemIterator it(window->Tree()); *it; ++it) {
            if ((*it)->data(0, Qt::UserRole).toByteArray() == mac)
                return *it;
        }
        return nullptr;
    }

    // A click on the device's item: the tree's own selection change.
    void Click(const QByteArray &mac)
    {
        QTreeWidgetItem *item = Item(mac);
        QVERIFY2(item, qPrintable(MacBytesToText(mac)));
        window->Tree()->setCurrentItem(item);
    }

    // The device table and the row that shows a MAC (its last column).
    QTableWidget *DeviceTable() { return window->Widget<QTableWidget>("tableWidget"); }
    int DeviceTableRow(const QByteArray &mac)
    {
        QTableWidget *table = DeviceTable();
        const int macColumn = table->columnCount() - 1;
        for (int r = 0; r < table->rowCount(); ++r) {
            if (table->item(r, macColumn) && table->item(r, macColumn)->text() == MacBytesToText(mac))
                return r;
        }
        return -1;
    }

    void SetCompTarget(bool on)
    {
        QSettings settings;
        settings.setValue("BasicConfigInfo/CompTargetDevice", on);
        settings.sync();
        window->readSettings();
    }
};

inline CompareMatchInfo Entry(const QByteArray &parent, int port, const QByteArray &mac, int status = COMPARE_OK)
{
    return CompareMatchInfo(parent, port, mac, status);
}
