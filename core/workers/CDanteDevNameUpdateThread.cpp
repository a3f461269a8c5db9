/*
 * Asks the network controller for one device's Dante name, then for its maker and product, and
 * writes the answers into the owner's record and label. RunLoop() makes a single pass and tells
 * the owner whether it was complete. Run() first loads the stored record, label and Dante data and
 * decides from that state what may be overwritten. A device not yet marked as Dante gets its name
 * at once, while one already marked gets only what is missing, replaceable or changed.
 */
#include "CDanteDevNameUpdateThread.h"

#include "CModelInfo.h"
#include "CNetworkController.h"
#include "CNetworkManager.h"
#include "DebugLog.h"
#include "IMainWindow.h"

namespace {

void LogFailure(const char *read, int line, int ret)
{
    TESS_DEBUG("[ERR][%s][%d] %s Failed. (code:0x%08X)", "CDanteDevNameUpdateThread::run", line, read, unsigned(ret));
}

void SetRegistered()
{
    if (CNetworkManager *manager = IMainWindow::Ask(&IMainWindow::GetNetworkManager, nullptr))
        manager->SetDanteRegistFlag(true);
}

} // namespace

void CDanteDevNameUpdateThread::RunLoop()
{
    const bool named = Run();
    m_owner->NoteDanteDevNameJobEnd(m_mac, named);
}

bool CDanteDevNameUpdateThread::Run()
{
    if (m_mac.size() != 6)
        return false;
    CNetworkController *facade = IMainWindow::Ask(&IMainWindow::GetNetworkController, nullptr);
    if (!facade)
        return false;
    const auto *raw = reinterpret_cast<const unsigned char *>(m_mac.constData());

    ModelDataInfo record;
    m_owner->GetModelDataInfo(m_mac, record);
    ModelLabelInfo label;
    m_owner->GetModelLabelInfo(m_mac, label);
    DanteInfo dante;
    m_owner->GetDanteInfo(m_mac, dante);
    // A maker the store filled in from the vendor file may be replaced; one
    // the user typed stays.
    const QString vendor = m_owner->GetOuiVendorName(m_mac);
    // A label maker equal to the vendor name, or empty, gives way to the maker the device reports;
    // any other text is kept.
    const bool makerReplaceable = label.GetMaker().isEmpty() || label.GetMaker() == vendor;

    QString name;
    int ret = facade->GetDanteDeviceName(raw, &name);
    if (ret != 0) {
        LogFailure("GetDanteDeviceName", __LINE__, ret);
        return false;
    }

    // Named only once the name, maker and product were all read: a job whose
    // maker query failed is tried again at the device's next sighting, or the
    // tree would keep an empty product for the rest of the run.
    bool complete = true;
    if (record.GetDanteDevice()) {
        bool changed = false;
        // One query answers both questions, so it runs if either value is wanted, and each is then
        // tested again. With a typed maker and an empty product type, only the product is written.
        if (makerReplaceable || dante.GetProductType().isEmpty()) {
            QString maker;
            QString product;
            ret = facade->GetDanteManufacturerName(raw, &maker, &product);
            if (ret != 0) {
                LogFailure("GetDanteManufacturerName", __LINE__, ret);
                complete = false;
            } else {
                if (makerReplaceable)
                    m_owner->ChangeModelMaker(m_mac, maker);
                if (dante.GetProductType().isEmpty())
                    m_owner->SetDanteProductType(m_mac, product);
            }
            changed = true;
        }
        // Compared with the name loaded at the start, so an unchanged name causes no writes.
        if (dante.GetDeviceName() != name) {
            m_owner->SetModelDataModelName(m_mac, name);
            m_owner->SetDanteDeviceName(m_mac, name);
            changed = true;
        }
        if (changed)
            SetRegistered();
        return complete;
    }

    QString maker;
    QString product;
    ret = facade->GetDanteManufacturerName(raw, &maker, &product);
    const bool haveMaker = ret == 0;
    if (!haveMaker)
        LogFailure("GetDanteManufacturerName", __LINE__, ret);
    m_owner->SetModelDataModelName(m_mac, name);
    // This also marks the record as Dante. If the maker query failed, the next job therefore takes
    // the branch above, where the still empty product type triggers the query again.
    m_owner->SetDanteDeviceName(m_mac, name);
    if (haveMaker) {
        m_owner->SetDanteProductType(m_mac, product);
        // The product serves as the label's model name only if there is none; an existing one is
        // kept.
        if (label.GetModelName().isEmpty())
            m_owner->ChangeModelName(m_mac, product);
        if (makerReplaceable)
            m_owner->ChangeModelMaker(m_mac, maker);
    }
    SetRegistered();
    return haveMaker;
}
