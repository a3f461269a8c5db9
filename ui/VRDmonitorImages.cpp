// The panel area's start-up look: the port-state and bandwidth tabs with
// their tab style, empty front panels and hidden port images, the Dante panel
// hidden until a Dante device is chosen, and the style of the device table's
// cell widgets.

#include "VRDmonitor.h"

#include "DebugLog.h"
#include "EVrdRet.h"

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>

// Brings the panel area to its empty state at start-up. The bandwidth tab is built first, because
// that fills m_bandwidthPanelLabel and m_bandwidthUsageLabels, which the steps after it clear and
// hide. The Dante panel is prepared separately and stays hidden. The two functions that hide
// labels also serve each later redraw of the panel, so they cope with labels that do not exist.
int VRDmonitor::InitTabWidgetSlaveImage()
{
    AddTabBandwidthUsage();
    ui.tabWidgetSlaveImage->setStyleSheet(QStringLiteral(
        "QTabWidget::pane{border:0px} QTabBar::tab{ background:rgb(56, 56, 56); color:white; margin-right:5px; "
        "min-height:30px; min-width:80px; padding: 5px; } QTabBar::tab:selected{ background:rgb(76, 76, 76); "
        "color:white;}"));
    ui.labelPortState->setPixmap(QPixmap());
    if (m_bandwidthPanelLabel)
        m_bandwidthPanelLabel->setPixmap(QPixmap());
    HidePortStateLabels();
    HideBandwidthUsageLabels();
    return 0;
}

int VRDmonitor::InitWidgetDANTEImage()
{
    ui.widgetDANTEImage->setStyleSheet(QStringLiteral("QFrame{color:white;}"));
    ui.widgetDANTEImage->hide();
    ui.labelDANTENodeMode->setPixmap(QPixmap());
    ui.labelDANTEPrimary->setPixmap(QPixmap());
    ui.labelDANTESecondary->setPixmap(QPixmap());
    ui.labelDanteLockState->setPixmap(QPixmap());
    InitDanteClearButton();
    return 0;
}

// The colour is used only when background is true, and its alpha is dropped: QColor(56, 56, 56)
// adds "background:rgb(56,56,56);".
int VRDmonitor::SetWidgetStyleSheet(QWidget *widget, bool background, QColor color)
{
    QString sheet = QStringLiteral("QWidget {") + QStringLiteral("color: white;")
                    + QStringLiteral("font-family: Meiryo UI; font-size : 9pt;");
    if (background)
        sheet += QStringLiteral("background:rgb(%1,%2,%3);").arg(color.red()).arg(color.green()).arg(color.blue());
    sheet += QStringLiteral("}");
    widget->setStyleSheet(sheet);
    return 0;
}

int VRDmonitor::AddTabBandwidthUsage()
{
    // Only as the second tab: the port-state tab is always the first.
    if (ui.tabWidgetSlaveImage->count() != 1)
        return VRD_ERR_NOT_FOUND;
    TESS_DEBUG_STREAM();

    // Created without a parent: addTab at the end hands the page to the tab widget, which then
    // deletes it together with the children made here.
    auto *page = new QWidget();
    page->setObjectName(QStringLiteral("tabBandwidthUsage"));
    page->setStyleSheet(QStringLiteral("background-color: rgb(76, 76, 76);"));
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);
    // This spacer and its twin below the surface share the spare height, which keeps the panel
    // vertically centred.
    layout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *surface = new QWidget(page);
    surface->setObjectName(QStringLiteral("widgetBandwidt"));
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    policy.setHeightForWidth(surface->sizePolicy().hasHeightForWidth());
    surface->setSizePolicy(policy);
    // Equal minimum and maximum sizes pin the surface to 700 by 100, the size of the panel label,
    // so positions on the panel do not move when the window is resized.
    surface->setMinimumSize(700, 100);
    surface->setMaximumSize(700, 100);
    layout->addWidget(surface, 0);
    auto *panel = new QLabel(surface);
    panel->setObjectName(QStringLiteral("labelBandwidthUsage"));
    panel->setGeometry(0, 0, 700, 100);
    // The labels get no position yet, and as children they would appear together with the page, so
    // InitTabWidgetSlaveImage hides them right after this. Port n is kept in slot n - 1.
    for (int n = 1; n <= kPanelPorts; ++n) {
        auto *label = new QLabel(surface);
        label->setObjectName(QStringLiteral("labelUsagePort%1").arg(n));
        label->setStyleSheet(QStringLiteral("background-color: none;"));
        m_bandwidthUsageLabels[n - 1] = label;
    }
    layout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_bandwidthTabPage = page;
    m_bandwidthPanelLabel = panel;
    ui.tabWidgetSlaveImage->addTab(page, tr("帯域使用量"));
    return 0;
}

// The two radio labels are not numbered ports, so the loop does not reach them and they are hidden
// by name.
void VRDmonitor::HidePortStateLabels()
{
    for (int n = 1; n <= kPanelPorts; ++n) {
        if (QLabel *label = PortStateLabel(n))
            label->hide();
    }
    ui.labelPort24GHz->hide();
    ui.labelPort5GHz->hide();
}

void VRDmonitor::HideBandwidthUsageLabels()
{
    for (QLabel *label : m_bandwidthUsageLabels) {
        if (label)
            label->hide();
    }
}
