#pragma once

class QHeaderView;

// The width a horizontal header's section needs, at least `leastWidth`, so
// that its text, centred as the header draws it, clears the sort arrow the
// header shows beside the text of the column the table is sorted by. Any
// column may become that one with a click on its header.
int HeaderSectionWidthForText(const QHeaderView *header, int section, int leastWidth);
