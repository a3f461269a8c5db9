#pragma once

#include <QByteArray>
#include <QString>

// A device's user settings: one line of the label-setting file.
// Label, maker and model name hold at most kMaxTextLength characters.
class ModelLabelInfo
{
public:
    static constexpr int kMaxTextLength = 128;

    ModelLabelInfo() = default;
    // A text over the limit is left empty.
    ModelLabelInfo(const QByteArray &mac, const QString &label, const QString &icon,
                   const QString &maker, const QString &modelName, bool snapshotEnabled);

    QByteArray GetMacAddress() const { return m_mac; }
    int SetMacAddress(const QByteArray &mac) { m_mac = mac; return 0; }
    QString GetLabel() const { return m_label; }
    int SetLabel(const QString &label) { return SetLimited(m_label, label); }
    QString GetIcon() const { return m_icon; }
    int SetIcon(const QString &icon) { m_icon = icon; return 0; }
    QString GetMaker() const { return m_maker; }
    int SetMaker(const QString &maker) { return SetLimited(m_maker, maker); }
    QString GetModelName() const { return m_modelName; }
    int SetModelName(const QString &name) { return SetLimited(m_modelName, name); }
    bool GetSnapshotEnabled() const { return m_snapshotEnabled; }
    int SetSnapshotEnabled(bool on) { m_snapshotEnabled = on; return 0; }

private:
    // -1 and the field unchanged for a text over the limit.
    static int SetLimited(QString &field, const QString &text);

    QByteArray m_mac;
    QString m_label;
    QString m_icon;
    QString m_maker;
    QString m_modelName;
    bool m_snapshotEnabled = true;
};
