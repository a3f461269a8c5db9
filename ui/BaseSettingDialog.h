#pragma once

#include "ui_BaseSettingDialog.h"

#include <QDialog>

class QIntValidator;
class QLineEdit;
class QShowEvent;

// The basic monitoring settings: the switch monitoring interval, the cycles
// until a switch counts as lost, the full-refresh interval of the terminal
// information and whether end devices take part in the snapshot comparison.
// The values change only when OK is accepted.
class BaseSettingDialog : public QDialog
{
    Q_OBJECT

public:
    BaseSettingDialog(int moniTimeIntSlave, int moniNumTimeLossDetectSlave, int moniTimeIntTermInfo,
                      bool compTargetDevice, QWidget *parent);

    int GetMoniTimeIntSlave() const { return m_moniTimeIntSlave; }
    int GetMoniNumTimeLossDetectSlave() const { return m_moniNumTimeLossDetectSlave; }
    int GetMoniTimeIntTermInfo() const { return m_moniTimeIntTermInfo; }
    bool GetCompTargetDevice() const { return m_compTargetDevice; }

    // The validity bits of the fields: loss count, slave interval, terminal
    // information interval.
    static constexpr int kValidLossCount = 0x001;
    static constexpr int kValidSlaveInterval = 0x010;
    static constexpr int kValidTermInfoInterval = 0x100;
    static constexpr int kAllValid = kValidLossCount | kValidSlaveInterval | kValidTermInfoInterval;

protected:
    void showEvent(QShowEvent *event) override;

public slots:
    void on_lineEditTimeIntervalSlave_textChanged(const QString &text);
    void on_lineEditNumLossSlave_textChanged(const QString &text);
    void on_lineEditTimeIntervalTermInfo_textChanged(const QString &text);
    void accept() override;

private:
    void UpdateValidity(QLineEdit *field, int bit);
    // The field's value as its validator reads it (group separators of the
    // validator's locale included); false unless it is acceptable.
    static bool FieldValue(const QLineEdit *field, int &value);

    Ui::BaseSettingDialog ui;
    int m_moniTimeIntSlave;
    int m_moniNumTimeLossDetectSlave;
    int m_moniTimeIntTermInfo;
    bool m_compTargetDevice;
    int m_validBits = 0;
};
