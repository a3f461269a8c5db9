/*
 * Draws the shapes, text and colours that the image families share, using Qt's painter. Callers
 * take a blank image from Canvas, set up their painter with Prepare and pass it to the drawing
 * functions, which take their proportions from the rectangle given. Those functions save and
 * restore the painter around their own pen, brush and font, so the caller's settings survive them;
 * Prepare's hints are meant to stay.
 */
#include "ArtKit.h"

#include <QFontMetricsF>
#include <QtMath>
#include <algorithm>

namespace Art {

QImage Canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so without the fill stray values would show
    // wherever nothing is painted.
    image.fill(Qt::transparent);
    return image;
}

void Prepare(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

QFont Font(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

void FitText(QPainter &painter, const QRectF &rect, const QString &text, const QColor &colour,
             int pixelSize, bool bold, int flags)
{
    QFont font = Font(pixelSize, bold);
    // Only the width is measured, and the shrinking ends at 5 pixels even if the text is still too
    // wide. A size of 5 or less is used as given.
    while (pixelSize > 5 && QFontMetricsF(font).horizontalAdvance(text) > rect.width()) {
        --pixelSize;
        font = Font(pixelSize, bold);
    }
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, flags, text);
    painter.restore();
}

QColor Mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                            a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t,
                            a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

QColor Link10() { return QColor(70, 150, 235); }
QColor Link100() { return QColor(255, 150, 30); }
QColor Link1000() { return QColor(64, 212, 92); }
QColor WarnRed() { return QColor(228, 36, 28); }
QColor WarnYellow() { return QColor(251, 215, 16); }

QColor LevelColour(int percent)
{
    // The hue falls from 130 degrees at 0 percent to 0 at 100, so 50 percent gives 65, a yellow.
    // The clamp keeps loads over 100 at red instead of giving a negative hue.
    const double t = std::clamp(percent / 100.0, 0.0, 1.0);
    return QColor::fromHsvF((1.0 - t) * 130.0 / 360.0, 0.85, 0.95);
}

QPainterPath Rj45Opening(const QRectF &h, bool facingDown)
{
    const double side = std::max(2.0, std::round(h.width() * 0.12));
    const double top = std::round(h.height() * 0.33);
    const double bottom = std::max(2.0, std::round(h.height() * 0.14));
    const double slotWidth = std::round(h.width() * 0.34);
    const double slotTop = std::max(2.0, std::round(h.height() * 0.14));

    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRect(QRectF(h.left() + side, h.top() + top, h.width() - 2 * side,
                        h.height() - top - bottom));
    path.addRect(QRectF(h.center().x() - slotWidth / 2, h.top() + slotTop, slotWidth,
                        top - slotTop + 1));
    // The slot reaches one pixel into the body, so the two rectangles overlap and join into one
    // outline with no line across. In a 32 x 21 housing the body starts 7 down and the slot spans
    // 3 to 8.
    path = path.simplified();
    if (facingDown) {
        QTransform flip;
        // Maps y to top + bottom - y, a mirror about the housing's middle, so the flipped opening
        // stays inside the same rectangle.
        flip.translate(0, h.top() + h.bottom());
        flip.scale(1, -1);
        path = flip.map(path);
    }
    return path;
}

void DrawRj45Pins(QPainter &painter, const QRectF &h, bool facingDown, const QColor &colour)
{
    // Only the left edge and the width are used, and flipping changes neither, so the upright
    // opening serves both directions.
    const QRectF opening = Rj45Opening(h, false).boundingRect();
    const double bottom = std::max(2.0, std::round(h.height() * 0.14));
    const double y0 = h.bottom() - bottom - std::max(1.5, h.height() * 0.12);
    const double pinHeight = std::max(1.5, h.height() * 0.12);
    const int pins = h.width() >= 20 ? 8 : 4;
    const double usable = opening.width() - 2;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (int i = 0; i < pins; ++i) {
        const double x = opening.left() + 1 + usable * (i + 0.5) / pins;
        // When mirrored, a pin's old bottom edge becomes its top, hence the extra pinHeight taken
        // off below.
        double y = y0;
        if (facingDown)
            y = h.top() + h.bottom() - y0 - pinHeight;
        painter.drawRect(QRectF(x - 0.5, y, 1.0, pinHeight));
    }
    painter.restore();
}

QRectF FibreOpening(const QRectF &face)
{
    const double mx = std::max(1.5, face.width() * 0.08);
    const double my = std::max(1.5, face.height() * 0.16);
    return face.adjusted(mx, my, -mx, -my);
}

void DrawFibreHoles(QPainter &painter, const QRectF &face, const QColor &colour)
{
    const QRectF inner = FibreOpening(face);
    // The hole centres lie 0.44 of the width apart and a hole is at most 0.3 of it wide, so the
    // two cannot touch.
    const double side = std::min(inner.height() * 0.62, inner.width() * 0.3);
    const double cy = inner.center().y();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (double fx : {0.28, 0.72}) {
        const double cx = inner.left() + inner.width() * fx;
        painter.drawRoundedRect(QRectF(cx - side / 2, cy - side / 2, side, side), side * 0.2,
                                side * 0.2);
    }
    painter.restore();
}

void DrawExclamation(QPainter &painter, const QRectF &rect, const QColor &colour)
{
    const double h = rect.height();
    const double w = std::max(1.6, h * 0.2);
    const double cx = rect.center().x();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    QPainterPath bar;
    bar.moveTo(cx - w * 0.6, rect.top());
    bar.lineTo(cx + w * 0.6, rect.top());
    bar.lineTo(cx + w * 0.4, rect.top() + h * 0.66);
    bar.lineTo(cx - w * 0.4, rect.top() + h * 0.66);
    bar.closeSubpath();
    painter.drawPath(bar);
    painter.drawEllipse(QRectF(cx - w * 0.55, rect.bottom() - w * 1.1, w * 1.1, w * 1.1));
    painter.restore();
}

void DrawWifi(QPainter &painter, const QRectF &rect, const QColor &colour, double penWidth)
{
    const double r = std::min(rect.width() / 2.0, rect.height() * 0.92);
    const QPointF base(rect.center().x(), rect.top() + r + (rect.height() - r) / 2.0);
    painter.save();
    QPen pen(colour, penWidth, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree: 45 to 135 degrees is the quarter above the base
    // point. The largest factor stays under 1 to leave some room for the pen.
    for (double f : {0.38, 0.66, 0.94}) {
        const double rr = r * f;
        painter.drawArc(QRectF(base.x() - rr, base.y() - rr, 2 * rr, 2 * rr), 45 * 16, 90 * 16);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const double dot = std::max(2.0, penWidth * 1.3);
    painter.drawEllipse(QRectF(base.x() - dot / 2, base.y() - dot, dot, dot));
    painter.restore();
}

} // namespace Art
