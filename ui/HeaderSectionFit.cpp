#include "HeaderSectionFit.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>

namespace {

// Widening never ends for a style that draws its arrow across the text
// whatever the width; the search gives up this far past the least width.
const int kMostExtra = 400;

bool TextClearsArrow(const QHeaderView *header, QStyleOptionHeader &option, int width, int textWidth,
                     int textHeight)
{
    option.rect = QRect(0, 0, width, option.rect.height());
    QStyle *style = header->style();
    const QRect label = style->subElementRect(QStyle::SE_HeaderLabel, &option, header);
    const QRect arrow = style->subElementRect(QStyle::SE_HeaderArrow, &option, header);
    if (label.width() < textWidth)
        return false;
    const QRect text = QStyle::alignedRect(option.direction, option.textAlignment, QSize(textWidth, textHeight), label);
    return !text.intersects(arrow);
}

} // namespace

int HeaderSectionWidthForText(const QHeaderView *header, int section, int leastWidth)
{
    QStyleOptionHeader option;
    option.initFrom(header);
    option.state |= QStyle::State_Horizontal | QStyle::State_Raised;
    option.orientation = Qt::Horizontal;
    option.section = section;
    option.text = header->model() ? header->model()->headerData(section, Qt::Horizontal).toString() : QString();
    option.textAlignment = header->defaultAlignment();
    option.sortIndicator = QStyleOptionHeader::SortDown;
    option.rect = QRect(0, 0, leastWidth, header->sizeHint().height());
    // The header draws the sorted column's text bold; the bold text is the
    // wider one.
    QFont bold = header->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int textWidth = metrics.horizontalAdvance(option.text);
    for (int width = leastWidth; width <= leastWidth + kMostExtra; ++width) {
        if (TextClearsArrow(header, option, width, textWidth, metrics.height()))
            return width;
    }
    return leastWidth;
}
