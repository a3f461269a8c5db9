/*
 * Draws a two-part bar from three stored counts. The setters only keep numbers; paintEvent works
 * out the pixel widths at each repaint, so a resized label needs no further call. SetMaxCount asks
 * for no repaint: a new total shows once a part is set or something else repaints the label.
 */
#include "QPaintLabel.h"

#include <QPainter>
#include <QPalette>

QPaintLabel::QPaintLabel(QWidget *parent) : QLabel(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QPaintLabel"));
    resize(400, 300);
    QPalette pal;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::WindowText,
                     group == QPalette::Disabled ? QColor(120, 120, 120) : QColor(255, 255, 255));
        pal.setColor(group, QPalette::Base, QColor(255, 255, 255));
        pal.setColor(group, QPalette::Window, QColor(0, 0, 0));
    }
    setPalette(pal);
    // paintEvent draws only the parts; the rest of the bar is this fill in the black Window
    // colour.
    setAutoFillBackground(true);
    setWindowTitle(QStringLiteral("QPaintLabel"));
}

QPaintLabel::~QPaintLabel() = default;

int QPaintLabel::SetMaxCount(int count)
{
    m_maxCount = count;
    return 0;
}

int QPaintLabel::SetUnicastCount(int count)
{
    m_unicastCount = count;
    update();
    return 0;
}

int QPaintLabel::SetMulticastCount(int count)
{
    m_multicastCount = count;
    update();
    return 0;
}

// QLabel's own painting is not called, so a text set on the label does not appear.
void QPaintLabel::paintEvent(QPaintEvent *)
{
    // The counts come from the devices as unsigned values.
    const unsigned total = static_cast<unsigned>(m_maxCount);
    if (total == 0)
        return;
    const int w = width();
    const int h = height();
    // With a width of 400 and a total of 32 this is 12.5: 8 unicast flows take 100 pixels, and 4
    // multicast flows the 50 after them.
    const double scale = static_cast<double>(w) / total;
    const unsigned first = static_cast<unsigned>(m_unicastCount);
    const unsigned second = static_cast<unsigned>(m_multicastCount);

    auto drawPart = [&](int left, int width, const QColor &colour) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(QBrush(Qt::black), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(QBrush(colour, Qt::SolidPattern));
        // A QRect made from two points includes both, hence the -1: left 100 and width 50 cover
        // columns 100 to 149.
        painter.drawRect(QRect(QPoint(left, 0), QPoint(left + width - 1, h - 1)));
    };

    // Parts past the total run beyond the right edge and are clipped; the
    // products are kept in double so that large counts cannot overflow.
    const double w1 = first * scale;
    // Tested before the cast, as converting a double beyond int's range is undefined; twice the
    // width is already past the edge.
    const int firstPx = w1 < 2.0 * w ? static_cast<int>(w1) : 2 * w;
    if (first != 0)
        drawPart(0, firstPx, QColor(64, 212, 92));
    if (second != 0) {
        const double w2 = second * scale;
        const int secondPx = w2 < 2.0 * w ? static_cast<int>(w2) : 2 * w;
        drawPart(firstPx, secondPx, QColor(251, 215, 16));
    }
}
