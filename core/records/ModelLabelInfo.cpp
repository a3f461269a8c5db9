/*
 * Applies the text limit to label, maker and model name: the constructor empties a text that is
 * too long, while the setters refuse it and keep the old one. The icon is stored without a length
 * check.
 */
#include "ModelLabelInfo.h"

// Drops the text whole instead of cutting it: 128 characters pass unchanged, 129 give an empty
// string.
static QString WithinLimit(const QString &text)
{
    return text.size() > ModelLabelInfo::kMaxTextLength ? QString() : text;
}

ModelLabelInfo::ModelLabelInfo(const QByteArray &mac, const QString &label, const QString &icon,
                               const QString &maker, const QString &modelName, bool snapshotEnabled)
    : m_mac(mac), m_label(WithinLimit(label)), m_icon(icon), m_maker(WithinLimit(maker)),
      m_modelName(WithinLimit(modelName)), m_snapshotEnabled(snapshotEnabled)
{
}

// Takes the field by reference so that the three limited setters share one check and one result
// code.
int ModelLabelInfo::SetLimited(QString &field, const QString &text)
{
    if (text.size() > kMaxTextLength)
        return -1;
    field = text;
    return 0;
}
