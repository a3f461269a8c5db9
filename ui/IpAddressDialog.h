#pragma once

#include "ui_IpAddressDialog.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLineEdit;

// The modal dialog that sets one switch's IPv4 address: DHCP, or a fixed
// address and mask typed into four plus four octet fields that form one
// chain for the keyboard. OK sends the setting and closes only when the
// switch took it.
class ipaddrsetdialog : public QDialog
{
    Q_OBJECT

public:
    ipaddrsetdialog(const unsigned char *mac, bool dhcp, const QString &address, const QString &mask,
                    QWidget *parent = nullptr);

    // 0 when the switch accepted the setting, -1 otherwise.
    int ApplyIPAddress();
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_okbtn_clicked();
    void on_radioButtonDHCP_toggled(bool checked);
    void on_radioButtonNoDHCP_toggled(bool checked);
    void on_lineEditIpSubnet_textChanged(const QString &text);

private:
    void FitToTexts();
    void SetOctetsEnabled(bool enabled);
    static void FillOctets(const QString &text, const QList<QLineEdit *> &edits);
    static QString JoinOctets(const QList<QLineEdit *> &edits);

    Ui::ipaddrsetdialog ui;
    unsigned char m_mac[6] = {};
    bool m_dhcp = false;
    QString m_address;
    QString m_mask;
    QList<QLineEdit *> m_addressEdits;
    QList<QLineEdit *> m_maskEdits;
    // The octet field that a third digit has just moved the focus into,
    // until something is typed there or the focus leaves it: the "." the
    // user types after those three digits belongs to the move already made.
    QLineEdit *m_advancedTo = nullptr;
};
