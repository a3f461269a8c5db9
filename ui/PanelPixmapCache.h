#pragma once

#include <QPixmap>
#include <QString>

// The panel and port images by resource path, each loaded once. Loading by
// path asks the file's time every time (a look at the local time zone file
// on Linux), which was most of a panel refresh; the built-in images never
// change while the program runs. An empty path gives an empty pixmap. GUI
// thread only.
QPixmap PanelPixmap(const QString &path);
