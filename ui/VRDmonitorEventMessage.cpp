// The text of one notification or history row, and whether a notification
// row is shown at all.

#include "VRDmonitor.h"

#include "CModelInfo.h"
#include "EventMessageTexts.h"
#include "MacAddress.h"
#include "ModelPortInfo.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

QString Translate(const char *text)
{
    return QCoreApplication::translate(kEventMessageContext, text);
}

bool IsMakerDevice(EModelType type)
{
    return type == ModelTypeSwitch || type == ModelTypeWlap || type == ModelTypeOtherMaker;
}

} // namespace

bool VRDmonitor::IsDispMessageTarget(const QByteArray &mac)
{
    CModelInfo *info = GetModelInfo();
    if (!info)
        return GetCompTargetDevice();
    if (IsMakerDevice(info->GetModelType(mac)))
        return true;
    return GetCompTargetDevice() && info->GetSnapShotEnable(mac);
}

bool VRDmonitor::ConvertEventMessage(QString &text, int code, const QByteArray &mac, const QList<int> &ports,
                                     const MacPortInfo &macPort, int queue, const QString &entryText)
{
    bool verdict = IsDispMessageTarget(mac);
    if (code >= 24 && code <= 27)
        verdict = verdict && IsDispMessageTarget(macPort.GetMacAddr());
    // Files that were refused say nothing about one device: they are shown
    // whether or not end devices are compared, else a bad file is reported
    // nowhere.
    if ((code >= 34 && code <= 39) || (code >= 40 && code <= 52))
        verdict = true;

    const EventMessageText *row = FindEventMessageText(code);
    if (!row)
        return verdict;

    CModelInfo *info = GetModelInfo();
    const QString firstPort = ports.isEmpty() ? QString() : QString::number(ports.first());
    // The text that says a condition has cleared has no placeholder.
    const bool cleared = row->clearedText && ports.isEmpty();
    const char *message = cleared ? row->clearedText : row->text;

    QStringList values;
    for (EventMessageArg arg : row->args) {
        if (cleared)
            break;
        switch (arg) {
        case EventMessageArg::None:
            break;
        case EventMessageArg::AllPorts: {
            QStringList numbers;
            for (int port : ports)
                numbers << QString::number(port);
            values << numbers.join(Translate(LoopPortSeparator()));
            break;
        }
        case EventMessageArg::FirstPort:
            values << firstPort;
            break;
        case EventMessageArg::LinkSpeed: {
            const char *speed = nullptr;
            QList<ModelPortInfo> records;
            if (info && !ports.isEmpty())
                info->GetModelPortInfo(mac, records);
            for (const ModelPortInfo &record : qAsConst(records)) {
                if (record.GetPortNo() == ports.first()) {
                    speed = LinkSpeedText(record.GetSpeed());
                    break;
                }
            }
            values << (speed ? Translate(speed) : QString());
            break;
        }
        case EventMessageArg::OtherMac:
            values << MacBytesToText(macPort.GetMacAddr());
            break;
        case EventMessageArg::OtherLabel:
            values << (info ? info->GetModelLabel(macPort.GetMacAddr()) : QString());
            break;
        case EventMessageArg::OtherPort:
            values << QString::number(macPort.GetPort());
            break;
        case EventMessageArg::TreeName:
            values << (info ? info->GetTreeDispName(mac) : QString());
            break;
        case EventMessageArg::EntryText:
            values << entryText;
            break;
        case EventMessageArg::Queue:
            values << QString::number(queue);
            break;
        }
    }

    // One pass over all placeholders: a label or a device name that itself
    // holds "%1" stays as it is.
    QString body = Translate(message);
    switch (values.size()) {
    case 1:
        body = body.arg(values.at(0));
        break;
    case 2:
        body = body.arg(values.at(0), values.at(1));
        break;
    case 3:
        body = body.arg(values.at(0), values.at(1), values.at(2));
        break;
    default:
        break;
    }

    if (row->prefixed) {
        QString name;
        if (info) {
            const EModelType type = info->GetModelType(mac);
            name = type == ModelTypeUnknown ? info->GetModelLabel(mac) : info->GetDispName(mac);
        }
        body = QStringLiteral("[%1] %2:").arg(MacBytesToText(mac), name) + body;
    }
    text = body;
    return verdict;
}
