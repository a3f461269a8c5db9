// The message area: the notification view (the conditions present now) and
// the history view (what happened), newest entry in the first row.

#include "VRDmonitor.h"

#include "CNetworkManager.h"
#include "EventCode.h"
#include "MessageTimeText.h"
#include "NetworkCautionInfo.h"
#include "NetworkEventInfo.h"

#include <QHeaderView>
#include <QTableWidgetItem>

// Fills one two-column table with either of two views and keeps the buttons, heading and frame in
// step with the view on show. Each display method empties the table, sizes it for the most rows it
// may need, and walks its list from the end so that later entries land higher. The notification
// view puts the capture notice first, while the history view merges the window's own capture
// losses into the event list. Since both share the table, going back to a view means drawing it
// again.
int VRDmonitor::InitMessageTable()
{
    // clear() drops the header labels along with the items, so the labels have to be set again
    // below.
    ui.tableWidgetMessage->clear();
    ui.tableWidgetMessage->setColumnCount(2);
    ui.tableWidgetMessage->setColumnWidth(1, 900);
    ui.tableWidgetMessage->setHorizontalHeaderLabels({tr("日時"), tr("内容")});
    return 0;
}

int VRDmonitor::ClearMessageTable()
{
    QTableWidget *table = ui.tableWidgetMessage;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < 2; ++column)
            delete table->takeItem(row, column);
    }
    table->clearContents();
    // Rows come back at the default height: a wrapped notice's height must
    // not stay on the row that takes its place.
    table->setRowCount(0);
    return 0;
}

// The result is true for every code, so the colour carries the answer: without a table row, or
// with a row that has no colour, it stays as passed in. DispNotifyMessage therefore passes a
// fresh, invalid QColor and tests isValid().
bool VRDmonitor::IsCautionColor(int code, QColor &colour)
{
    const EventCodeInfo *row = FindEventCode(code);
    if (row && row->colour != kEventColourNone)
        colour = QColor::fromRgba(row->colour);
    return true;
}

// area picks the view: true for the notifications, false for the history. Hiding with area false
// changes the frame alone, as the click has already unchecked that button. setChecked does not
// emit clicked, so the button slots are not entered again from here.
int VRDmonitor::ControlShowMessageArea(bool area, bool show)
{
    ui.frameMessage->setVisible(show);
    if (area) {
        if (show) {
            ui.pushButtonNotify->setChecked(true);
            ui.pushButtonHistory->setChecked(false);
            ui.pushButtonAllDeleteHistory->hide();
            ui.labelNotifyHistory->setText(tr("通知内容"));
        } else {
            ui.pushButtonNotify->setChecked(false);
        }
    } else if (show) {
        ui.pushButtonNotify->setChecked(false);
        ui.pushButtonHistory->setChecked(true);
        ui.pushButtonAllDeleteHistory->show();
        ui.labelNotifyHistory->setText(tr("履歴"));
    }
    return 0;
}

int VRDmonitor::DispNotifyMessage()
{
    ClearMessageTable();
    QList<NetworkCautionInfo> list;
    if (CNetworkManager *manager = GetNetworkManager())
        manager->GetNetowrkCautionInfo(list);
    QTableWidget *table = ui.tableWidgetMessage;
    // One row more than the list, for the notice. With the notice set and 3 entries, one of which
    // ConvertEventMessage turns down, 4 rows are made, row runs from 1 to 3, and the last row is
    // trimmed.
    table->setRowCount(list.size() + 1);
    int row = PutCaptureNoticeRow();
    for (int i = list.size() - 1; i >= 0; --i) {
        const NetworkCautionInfo &entry = list.at(i);
        QColor colour;
        const bool coloured = IsCautionColor(entry.GetKind(), colour) && colour.isValid();
        QString text;
        if (!ConvertEventMessage(text, entry.GetKind(), entry.GetMacAddr(), entry.GetPortList(),
                                 entry.GetMacPortInfo(), entry.GetQueueNo(), QString()))
            continue;
        auto *time = new QTableWidgetItem(MessageTimeText(entry.GetDateTime()));
        auto *message = new QTableWidgetItem(text);
        if (coloured) {
            time->setForeground(colour);
            message->setForeground(colour);
        }
        table->setItem(row, 0, time);
        table->setItem(row, 1, message);
        ++row;
    }
    table->resizeColumnToContents(0);
    table->setRowCount(row);
    // The notice says what to do after why: as high as its lines at the
    // column's width, so that none of it is cut off.
    if (!m_captureNotice.isEmpty())
        table->resizeRowToContents(0);
    return 0;
}

// The capture notice above the notifications: it stands for the whole
// switch side, not for one device.
int VRDmonitor::PutCaptureNoticeRow()
{
    if (m_captureNotice.isEmpty())
        return 0;
    const QColor colour = QColor::fromRgba(kEventColourCaution);
    auto *time = new QTableWidgetItem(MessageTimeText(m_captureNoticeTime));
    auto *message = new QTableWidgetItem(m_captureNotice);
    time->setForeground(colour);
    message->setForeground(colour);
    // Row 0 has to exist by now, as setItem places nothing outside the row count.
    ui.tableWidgetMessage->setItem(0, 0, time);
    ui.tableWidgetMessage->setItem(0, 1, message);
    return 1;
}

int VRDmonitor::DispHisotryMessage()
{
    ClearMessageTable();
    QList<NetworkEventInfo> list;
    if (CNetworkManager *manager = GetNetworkManager())
        manager->GetNetworkEventInfo(list);
    // The window's own rows of lost captures go in among the monitoring
    // core's by time; the core's keep their order among themselves.
    const QList<CaptureLossHistory::Loss> &losses = m_captureLosses.Rows();
    QTableWidget *table = ui.tableWidgetMessage;
    table->setRowCount(list.size() + losses.size());
    int row = 0;
    const auto put = [table, &row](const QDateTime &time, const QString &text) {
        table->setItem(row, 0, new QTableWidgetItem(MessageTimeText(time)));
        table->setItem(row, 1, new QTableWidgetItem(text));
        ++row;
    };
    int loss = losses.size() - 1;
    for (int i = list.size() - 1; i >= 0; --i) {
        const NetworkEventInfo &entry = list.at(i);
        // Losses later than the entry go above it; at equal times the entry comes first. Events at
        // 10:00 and 10:05 with a loss at 10:03 give 10:05, 10:03, 10:00. This relies on the losses
        // being held oldest first, as the loop stops at the first one that is not later.
        for (; loss >= 0 && losses.at(loss).stopped > entry.GetDateTime(); --loss)
            put(losses.at(loss).stopped, CaptureLossText(losses.at(loss)));
        QString text;
        // The history lists what happened to every device, shown or not.
        ConvertEventMessage(text, entry.GetKind(), entry.GetMacAddr(), entry.GetPortList(), entry.GetMacPortInfo(),
                            entry.GetQueueNo(), entry.GetMessage());
        // Unlike in the notification view, the conversion's result does not decide whether a row
        // appears, so each event gets one.
        put(entry.GetDateTime(), text);
    }
    for (; loss >= 0; --loss)
        put(losses.at(loss).stopped, CaptureLossText(losses.at(loss)));
    table->resizeColumnToContents(0);
    table->setRowCount(row);
    return 0;
}

int VRDmonitor::UpdateHistoryMessage()
{
    if (ui.pushButtonHistory->isChecked())
        DispHisotryMessage();
    return 0;
}

void VRDmonitor::on_pushButtonNotify_clicked(bool on)
{
    ControlShowMessageArea(true, on);
    if (on)
        DispNotifyMessage();
}

void VRDmonitor::on_pushButtonHistory_clicked(bool on)
{
    ControlShowMessageArea(false, on);
    if (on)
        DispHisotryMessage();
}

void VRDmonitor::on_pushButtonAllDeleteHistory_clicked()
{
    if (CNetworkManager *manager = GetNetworkManager())
        manager->DeleteAllNetworkEventInfo();
    m_captureLosses.Clear();
    if (ui.pushButtonHistory->isChecked())
        DispHisotryMessage();
}

void VRDmonitor::requestNotifyMessageDisp()
{
    // Read before the next call, which unchecks the history button.
    const bool historyOpen = ui.pushButtonHistory->isChecked();
    ControlShowMessageArea(true, true);
    DispNotifyMessage();
    // With nothing to notify, the history returns if it was open, otherwise the area closes. The
    // history must be drawn again because DispNotifyMessage has emptied the table.
    if (ui.pushButtonNotify->isChecked() && ui.tableWidgetMessage->rowCount() == 0) {
        if (historyOpen) {
            ControlShowMessageArea(false, true);
            DispHisotryMessage();
        } else {
            ControlShowMessageArea(true, false);
        }
    }
}

void VRDmonitor::requestHistoryMessageDisp()
{
    if (ui.pushButtonHistory->isChecked())
        DispHisotryMessage();
}
