// The bandwidth tab of the switch panel: one bar image per port for the
// busier of its two directions, in eleven levels, over the same front panel
// as the port-state tab; removed while an access point is shown. Places,
// warnings, facing and visibility are the port-state tab's.

#include "VRDmonitor.h"

#include "CModelInfo.h"
#include "EModelNo.h"
#include "EVrdRet.h"
#include "PanelPixmapCache.h"

#include <QLabel>
#include <QTabWidget>

#include <algorithm>

namespace {

const QString kResources = QStringLiteral(":/VRDmonitor/Resources/");

// The number in the image names of a level: 5 for level 0, ten times the
// level from 1 to 10; 0 for a level that has no image.
int LevelNumber(int level)
{
    if (level < 0 || level > 10)
        return 0;
    return level == 0 ? 5 : 10 * level;
}

} // namespace

int VRDmonitor::ClearTabBandwidthUsage()
{
    if (!m_bandwidthTabPage)
        return 0;
    // The page owns the panel label and the usage labels.
    delete m_bandwidthTabPage;
    m_bandwidthTabPage = nullptr;
    m_bandwidthPanelLabel = nullptr;
    m_bandwidthUsageLabels.fill(nullptr);
    return 0;
}

QString VRDmonitor::GetSfpBandwidthMiniImagePath(int level)
{
    const int n = LevelNumber(level);
    return n ? kResources + QStringLiteral("sfp_bandwidth_up_%1_mini.png").arg(n) : QString();
}

QString VRDmonitor::GetSfpBandwidthImagePath(int level)
{
    const int n = LevelNumber(level);
    return n ? kResources + QStringLiteral("sfp_bandwidth_%1.png").arg(n) : QString();
}

QString VRDmonitor::GetBandwidthImagePath(int level, int speed, int model, int port)
{
    if (IsMultimodeFibrePort(model, port))
        return GetSfpBandwidthMiniImagePath(level);
    if (IsSfpFibrePort(model, port))
        return GetSfpBandwidthImagePath(level);
    const int n = LevelNumber(level);
    if (speed == 0 || n == 0)
        return QString();
    return kResources + QStringLiteral("bandwidth_%1_%2%3.png")
                            .arg(IsPortFacingUp(model, port) ? QStringLiteral("up") : QStringLiteral("down"))
                            .arg(n)
                            .arg(IsFullSizePortImage(model) ? QString() : QStringLiteral("_mini"));
}

QPixmap VRDmonitor::GetBandwidthPortPixmap(int port, int speed, bool loop, int sfpRecv, int sfpSend, int level,
                                           int model)
{
    if (loop || sfpRecv == 1 || sfpRecv == 2 || sfpSend == 2)
        return PanelPixmap(GetAbnormalImagePath(model, port));
    if (sfpSend == 1)
        return PanelPixmap(GetWarningImagePath(model, port));
    // The bars come in both facings; nothing is turned here.
    return PanelPixmap(GetBandwidthImagePath(level, speed, model, port));
}

int VRDmonitor::SetBandwidthUsageImage(const QList<ModelPortInfo> &ports, int model)
{
    HideBandwidthUsageLabels();
    for (const ModelPortInfo &info : ports) {
        const int n = info.GetPortNo();
        if (n < 1 || n > kPanelPorts)
            continue;
        QLabel *label = m_bandwidthUsageLabels[size_t(n - 1)];
        if (!label)
            continue;
        const int level = std::max(info.GetTxLevel(), info.GetRxLevel());
        label->setPixmap(GetBandwidthPortPixmap(n, info.GetSpeed(), info.GetLoop(), info.GetSfpRxStatus(),
                                                info.GetSfpTxStatus(), level, model));
        const QRect rect = GetPortImageRect(model, n);
        if (rect.isNull()) {
            // No socket on this panel: nothing to lay the image on.
            label->hide();
            continue;
        }
        label->setGeometry(rect);
        label->setVisible(IsPortImageVisible(info.GetSpeed(), info.GetLoop()));
    }
    return 0;
}

int VRDmonitor::DispBandwidthUsage(const QByteArray &mac)
{
    CModelInfo *modelInfo = GetModelInfo();
    if (!modelInfo)
        return 0;
    const int model = int(modelInfo->GetModelNo(mac));
    if (model == ModelNoOther)
        return VRD_ERR_NOT_FOUND;
    QList<ModelPortInfo> ports;
    modelInfo->GetModelPortInfo(mac, ports);
    return SetBandwidthUsageImage(ports, model);
}
