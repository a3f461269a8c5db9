#pragma once

#include <QPainter>
#include <QRectF>

class ImageSet;

// The images laid over the ports of a front panel (link state, warnings,
// traffic levels, radios) and the sockets the panels themselves show under
// them, drawn with the same outlines so that each overlay covers its socket.
namespace PortArt {

// A socket of a front panel as it looks without a link.
void DrawPanelCopper(QPainter &painter, const QRectF &housing, bool facingDown);
void DrawPanelSfp(QPainter &painter, const QRectF &face);
void DrawPanelMultimode(QPainter &painter, const QRectF &face);
void DrawPanelRadio(QPainter &painter, const QRectF &rect);

// Every port overlay of the resource collection.
void MakeAll(ImageSet &set);

} // namespace PortArt
