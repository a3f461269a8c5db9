/*
 * Edits copies of the monitoring settings and hands them back through getters. The constructor
 * stores the values and sets the range validators, and showEvent writes the values into the
 * fields. UpdateValidity turns a field's state into a bit that decides whether OK is enabled.
 * accept reads the fields again and is the only place where the stored values change after
 * construction.
 */
#include "BaseSettingDialog.h"

#include "BasicSettingLimits.h"
#include "DebugLog.h"

#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>

BaseSettingDialog::BaseSettingDialog(int moniTimeIntSlave, int moniNumTimeLossDetectSlave, int moniTimeIntTermInfo,
                                     bool compTargetDevice, QWidget *parent)
    : QDialog(parent), m_moniTimeIntSlave(moniTimeIntSlave), m_moniNumTimeLossDetectSlave(moniNumTimeLossDetectSlave),
      m_moniTimeIntTermInfo(moniTimeIntTermInfo), m_compTargetDevice(compTargetDevice)
{
    ui.setupUi(this);
    // The dialog is the validators' parent and deletes them; setValidator takes no ownership.
    auto validator = [this](const BasicSettingLimit &limit) { return new QIntValidator(limit.min, limit.max, this); };
    ui.lineEditTimeIntervalSlave->setValidator(validator(kMoniTimeIntSlaveLimit));
    ui.lineEditNumLossSlave->setValidator(validator(kMoniNumTimeLossDetectSlaveLimit));
    ui.lineEditTimeIntervalTermlInfo->setValidator(validator(kMoniTimeIntTermInfoLimit));
}

void BaseSettingDialog::showEvent(QShowEvent *event)
{
    TESS_DEBUG("BaseSettingDialog::showEvent");
    // Showing the dialog again rewrites the number fields from the stored values, so edits left by
    // a cancelled round are dropped.
    ui.lineEditTimeIntervalSlave->setText(QString::number(m_moniTimeIntSlave));
    ui.lineEditNumLossSlave->setText(QString::number(m_moniNumTimeLossDetectSlave));
    ui.lineEditTimeIntervalTermlInfo->setText(QString::number(m_moniTimeIntTermInfo));
    if (m_compTargetDevice)
        ui.checkBoxDevice->setChecked(true);
    QDialog::showEvent(event);
}

// Writes to value only on success, so the caller's variable keeps its old content when the field
// has no integer validator or its text is empty, incomplete or out of range.
bool BaseSettingDialog::FieldValue(const QLineEdit *field, int &value)
{
    const auto *validator = qobject_cast<const QIntValidator *>(field->validator());
    if (!validator)
        return false;
    QString text = field->text();
    int position = 0;
    if (validator->validate(text, position) != QValidator::Acceptable)
        return false;
    // The validator accepts the digit grouping of its locale ("1,800"), which
    // a plain decimal read would turn into 0; read it with the same locale.
    bool ok = false;
    const int read = validator->locale().toInt(text, &ok);
    if (!ok || read < validator->bottom() || read > validator->top())
        return false;
    value = read;
    return true;
}

// Each field owns one bit, and OK needs all three, 0x111. If the loss count turns invalid, its bit
// 0x001 is cleared, 0x110 remains and OK is disabled until the field is acceptable again.
void BaseSettingDialog::UpdateValidity(QLineEdit *field, int bit)
{
    int value = 0;
    if (FieldValue(field, value))
        m_validBits |= bit;
    else
        m_validBits &= ~bit;
    ui.pushButtonOK->setEnabled(m_validBits == kAllValid);
}

void BaseSettingDialog::on_lineEditTimeIntervalSlave_textChanged(const QString &)
{
    TESS_DEBUG("BaseSettingDialog::on_lineEditTimeIntervalSlave_textChanged");
    UpdateValidity(ui.lineEditTimeIntervalSlave, kValidSlaveInterval);
}

void BaseSettingDialog::on_lineEditNumLossSlave_textChanged(const QString &)
{
    TESS_DEBUG("BaseSettingDialog::on_lineEditNumLossSlave_textChanged");
    UpdateValidity(ui.lineEditNumLossSlave, kValidLossCount);
}

void BaseSettingDialog::on_lineEditTimeIntervalTermInfo_textChanged(const QString &)
{
    TESS_DEBUG("BaseSettingDialog::on_lineEditTimeIntervalTermInfo_textChanged");
    UpdateValidity(ui.lineEditTimeIntervalTermlInfo, kValidTermInfoInterval);
}

void BaseSettingDialog::accept()
{
    TESS_DEBUG("BaseSettingDialog::accept");
    int slave = 0;
    int loss = 0;
    int term = 0;
    // All three fields are read into locals before anything is stored, so one bad field leaves
    // every setting unchanged and the dialog open.
    if (!FieldValue(ui.lineEditTimeIntervalSlave, slave) || !FieldValue(ui.lineEditNumLossSlave, loss)
        || !FieldValue(ui.lineEditTimeIntervalTermlInfo, term))
        return;
    m_moniTimeIntSlave = slave;
    m_moniNumTimeLossDetectSlave = loss;
    m_moniTimeIntTermInfo = term;
    m_compTargetDevice = ui.checkBoxDevice->isChecked();
    QDialog::accept();
}
