/*
 * Draws check box indicators itself and leaves every other element and metric to the proxied
 * style. The metric override reserves a 16-pixel square in the layout, and the drawing fits its
 * box into whatever rectangle then arrives. One shared instance, owned by the application object,
 * serves all callers.
 */
#include "SnapshotCheckBoxStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOption>

namespace {

constexpr int kBoxSize = 16;

const QColor kLight(240, 240, 240);
const QColor kDarkFill(32, 32, 32);
const QColor kTickOnLight(24, 24, 24);
const QColor kDisabledFrame(160, 160, 160);
const QColor kDisabledTick(175, 175, 175);

} // namespace

SnapshotCheckBoxStyle *SnapshotCheckBoxStyle::Shared()
{
    // The guarded pointer turns null when the application object deletes its child, so a later
    // call makes a new style instead of returning a dangling one.
    static QPointer<SnapshotCheckBoxStyle> style;
    if (!style) {
        style = new SnapshotCheckBoxStyle;
        style->setParent(qApp);
    }
    return style;
}

int SnapshotCheckBoxStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
        return kBoxSize;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void SnapshotCheckBoxStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                          const QWidget *widget) const
{
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const bool enabled = option->state & State_Enabled;
    const bool on = option->state & State_On;
    // A cramped rectangle shrinks the box, a larger one only centres it: in 20 x 30 the side stays
    // 16, with margins of 2 and 7.
    const int side = qMin(qMin(option->rect.width(), option->rect.height()), kBoxSize);
    QRectF box(0, 0, side, side);
    box.moveCenter(QRectF(option->rect).center());

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal frame = 2.0;
    // The pen straddles its path, so insetting by half its width keeps the whole frame inside the
    // box.
    const QRectF inner = box.adjusted(frame / 2, frame / 2, -frame / 2, -frame / 2);
    QColor tick;
    if (enabled) {
        painter->setPen(QPen(kLight, frame));
        painter->setBrush(on ? kLight : kDarkFill);
        tick = kTickOnLight;
    } else {
        // No fill: the row's own colour shows through, so it reads as
        // "not for you to change" beside the filled enabled boxes.
        painter->setPen(QPen(kDisabledFrame, frame, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        tick = kDisabledTick;
    }
    painter->drawRoundedRect(inner, 2, 2);
    if (on) {
        QPainterPath mark;
        // Fractions of the side let the tick scale with the box; at 16 the stroke starts at (3.84,
        // 8.32) from its corner.
        mark.moveTo(box.left() + side * 0.24, box.top() + side * 0.52);
        mark.lineTo(box.left() + side * 0.43, box.top() + side * 0.72);
        mark.lineTo(box.left() + side * 0.77, box.top() + side * 0.30);
        painter->setPen(QPen(tick, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(mark);
    }
    painter->restore();
}
