// The text of one notification or history row, and whether a notification
// row is shown at all.

#include "VRDmonitor.h"

#include "CModelInfo.h"
#include "EventMessageTexts.h"
#include "MacAddress.h"
#include "ModelPortInfo.h"
#include "ShownText.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// Turns an event code and its data into one sentence and decides whether the row is shown.
// ConvertEventMessage finds the code's table row, lets IsDispMessageTarget judge the device or
// both devices, collects one value per placeholder in the row's order, and fills the translated
// text in a single step. The verdict and the text are independent: the text is built even when the
// verdict is false.
QString Translate(const char *text)
{
    return QCoreApplication::translate(kEventMessageContext, text);
}

bool IsMakerDevice(EModelType type)
{
    return type == ModelTypeSwitch || type == ModelTypeWlap || type == ModelTypeOtherMaker;
}

} // namespace

// The maker's own kinds always count. Another device needs both the general comparison setting and
// its own snapshot flag; without the model information the setting alone decides.
bool VRDmonitor::IsDispMessageTarget(const QByteArray &mac)
{
    CModelInfo *info = GetModelInfo();
    if (!info)
        return GetCompTargetDevice();
    if (IsMakerDevice(info->GetModelType(mac)))
        return true;
    return GetCompTargetDevice() && info->GetSnapShotEnable(mac);
}

// Returns the verdict and writes the sentence to text. For an unknown code, or a row without a
// text, the caller's string is left untouched.
bool VRDmonitor::ConvertEventMessage(QString &text, int code, const QByteArray &mac, const QList<int> &ports,
                                     const MacPortInfo &macPort, int queue, const QString &entryText)
{
    const EventCodeInfo *row = FindEventCode(code);
    // An unknown code is judged by its device alone.
    const EEventVerdict shown = row ? row->verdict : EventShownByDevice;
    bool verdict = IsDispMessageTarget(mac);
    // Both ends must pass, so one excluded device hides the row.
    if (shown == EventShownByBothDevices)
        verdict = verdict && IsDispMessageTarget(macPort.GetMacAddr());
    if (shown == EventShownAlways)
        verdict = true;

    if (!row || !row->text)
        return verdict;

    CModelInfo *info = GetModelInfo();
    const QString firstPort = ports.isEmpty() ? QString() : QString::number(ports.first());
    // The text that says a condition has cleared has no placeholder.
    const bool cleared = row->clearedText && ports.isEmpty();
    const char *message = cleared ? row->clearedText : row->text;

    // Names come from devices, the label file and the snapshot file: each is
    // put in isolated, so that a direction override in one does not reverse
    // the rest of the sentence, with its controls blanked.
    QStringList values;
    // The order of args must match the numbering in the text: the first value fills %1, the second
    // %2. None adds no value.
    for (EventTextArg arg : row->args) {
        if (cleared)
            break;
        switch (arg) {
        case EventTextArg::None:
            break;
        case EventTextArg::AllPorts: {
            QStringList numbers;
            for (int port : ports)
                numbers << QString::number(port);
            // Ports 3 and 7 become a single value, joined by the translated separator.
            values << numbers.join(Translate(LoopPortSeparator()));
            break;
        }
        case EventTextArg::FirstPort:
            values << firstPort;
            break;
        case EventTextArg::LinkSpeed: {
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
            // An empty value is still added when no speed is found; leaving it out would shift
            // later values to the wrong placeholder.
            values << (speed ? Translate(speed) : QString());
            break;
        }
        case EventTextArg::OtherMac:
            values << MacBytesToText(macPort.GetMacAddr());
            break;
        case EventTextArg::OtherLabel:
            values << IsolatedName(info ? info->GetModelLabel(macPort.GetMacAddr()) : QString());
            break;
        case EventTextArg::OtherPort:
            values << QString::number(macPort.GetPort());
            break;
        case EventTextArg::TreeName:
            values << IsolatedName(info ? info->GetTreeDispName(mac) : QString());
            break;
        case EventTextArg::EntryText:
            values << IsolatedName(entryText);
            break;
        case EventTextArg::Queue:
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

    // Put in front after the placeholders are filled, so a "%1" in the device name is not taken
    // for one of the sentence's own.
    if (row->prefixed) {
        QString name;
        if (info) {
            const EModelType type = info->GetModelType(mac);
            // A device of unknown type is named by its label alone.
            name = type == ModelTypeUnknown ? info->GetModelLabel(mac) : info->GetDispName(mac);
        }
        body = QStringLiteral("[%1] %2:").arg(MacBytesToText(mac), IsolatedName(name)) + body;
    }
    text = body;
    return verdict;
}
