#pragma once

#include <QChar>
#include <QString>

// Text from a device, the network or a file as the window shows it.

// C0 controls and DEL: what the label-setting and snapshot files blank in a
// text field.
bool IsFieldControlChar(QChar c);

// The text with every C0 and C1 control, DEL and the line and paragraph
// separators (U+2028, U+2029) blanked, so that it cannot break a line, a row
// or a tree item. Direction marks and overrides stay: they are the text's own.
QString ShownText(const QString &text);

// A name put into a sentence: its shown text between U+2068 FIRST STRONG
// ISOLATE and U+2069 POP DIRECTIONAL ISOLATE, so that the words after it read
// as written. The name's own embeddings, overrides and isolates (U+202A to
// U+202E, U+2066 to U+2069) are closed within it: a PDF or PDI that would end
// something the name did not open is dropped, a PDI first ends the
// embeddings opened inside its isolate, and whatever is still open at the
// end of the name is ended there, innermost first. So they keep their effect
// inside the name and none reaches a character outside it. An empty name
// stays empty.
QString IsolatedName(const QString &text);
