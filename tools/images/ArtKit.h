#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

// Small drawing helpers shared by every family of images.
namespace Art {

// A fully transparent 32-bit canvas.
QImage Canvas(int width, int height);

// A painter with antialiasing for shapes and text.
void Prepare(QPainter &painter);

// A sans-serif font at a pixel size, so sizes do not depend on the screen.
QFont Font(int pixelSize, bool bold = false);

// Draws a text centred in a rectangle, shrinking the font until it fits.
void FitText(QPainter &painter, const QRectF &rect, const QString &text, const QColor &colour,
             int pixelSize, bool bold = false, int flags = Qt::AlignCenter);

QColor Mix(const QColor &a, const QColor &b, double t);

// Link colours by speed, shared by the port images and the panel legend.
QColor Link10();
QColor Link100();
QColor Link1000();
QColor WarnRed();
QColor WarnYellow();
// Traffic level colour: green at a light load to red at the limit.
QColor LevelColour(int percent);

// The opening of an RJ45 socket within its housing rectangle, latch slot at
// the top; facing down mirrors it top to bottom.
QPainterPath Rj45Opening(const QRectF &housing, bool facingDown);
// The pins side of an RJ45 opening: the edge opposite the latch slot.
void DrawRj45Pins(QPainter &painter, const QRectF &housing, bool facingDown, const QColor &colour);

// The face of a fibre port: the opening of an SFP cage, or of a duplex
// multimode connector, with its two holes.
QRectF FibreOpening(const QRectF &face);
void DrawFibreHoles(QPainter &painter, const QRectF &face, const QColor &colour);

// A bold exclamation mark centred in a rectangle.
void DrawExclamation(QPainter &painter, const QRectF &rect, const QColor &colour);

// Radio waves with their dot, fitted into a rectangle.
void DrawWifi(QPainter &painter, const QRectF &rect, const QColor &colour, double penWidth);

} // namespace Art
