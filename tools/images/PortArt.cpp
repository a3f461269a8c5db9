/*
 * Paints port overlays as new images, which go to ImageSet under a file name, and unlit sockets
 * straight into a caller's painter. The socket overlays share one order of work: canvas, housing,
 * opening, then pins, holes, mark or level bar, because later shapes cover earlier ones. MakeAll
 * runs them at two sizes, 26 by 21 and 17 by 13 pixels. Overlays and panel sockets inset their
 * outline by the same half pixel and take the opening from the same Art functions, so a change of
 * geometry on one side has to be made on the other.
 */
#include "PortArt.h"

#include "ArtKit.h"
#include "ImageSet.h"

#include <QTransform>
#include <cmath>

namespace PortArt {
namespace {

constexpr int kFullW = 26;
constexpr int kFullH = 21;
constexpr int kMiniW = 17;
constexpr int kMiniH = 13;

// A one-pixel pen is centred on its path, so the half-pixel inset puts the outline on whole
// pixels. For 26 by 21 the rectangle is (0.5, 0.5, 25, 20) and its stroke fills columns 0 to 25
// and rows 0 to 20.
QRectF Housing(int w, int h) { return QRectF(0.5, 0.5, w - 1.0, h - 1.0); }

// Gives 2.0 for the full width of 26 and 1.5 for the mini width of 17. DrawPanelCopper repeats
// this rule for its own housing, so the two must change together.
double Radius(int w) { return w >= 20 ? 2.0 : 1.5; }

// A lit copper socket: the whole housing in the link colour so that it reads
// at a glance, the opening brighter, the pins dark.
QImage CopperLink(int w, int h, const QColor &colour)
{
    QImage image = Art::Canvas(w, h);
    QPainter p(&image);
    Art::Prepare(p);
    const QRectF housing = Housing(w, h);
    p.setPen(QPen(colour.lighter(125), 1.0));
    // darker(175) divides the colour's HSV value by 1.75, so 210 becomes 120. The housing keeps
    // the hue yet stays dimmer than the opening, which gets the colour unchanged.
    p.setBrush(colour.darker(175));
    p.drawRoundedRect(housing, Radius(w), Radius(w));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(Art::Rj45Opening(housing, false));
    Art::DrawRj45Pins(p, housing, false, colour.darker(260));
    return image;
}

// Follows CopperLink with a rectangular opening and holes in place of pins. The corners are half a
// pixel tighter: 1.5 at full size, 1.0 at mini size.
QImage FibreLink(int w, int h, const QColor &colour)
{
    QImage image = Art::Canvas(w, h);
    QPainter p(&image);
    Art::Prepare(p);
    const QRectF face = Housing(w, h);
    p.setPen(QPen(colour.lighter(125), 1.0));
    p.setBrush(colour.darker(175));
    p.drawRoundedRect(face, Radius(w) - 0.5, Radius(w) - 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRect(Art::FibreOpening(face));
    Art::DrawFibreHoles(p, face, colour.darker(260));
    return image;
}

// A warning: the socket's outline in the warning colour with an upright
// exclamation mark over it. The facing is in the outline only.
QImage CopperWarning(int w, int h, const QColor &colour, const QColor &mark, bool facingDown)
{
    QImage image = Art::Canvas(w, h);
    QPainter p(&image);
    Art::Prepare(p);
    const QRectF housing = Housing(w, h);
    p.setPen(QPen(colour.lighter(130), 1.0));
    p.setBrush(colour);
    p.drawRoundedRect(housing, Radius(w), Radius(w));
    p.setPen(Qt::NoPen);
    p.setBrush(colour.darker(150));
    p.drawPath(Art::Rj45Opening(housing, facingDown));
    // The mark's box spans the full width and is centred vertically. At h = 21 it is 15.12 high
    // and starts at 2.94; at h = 13 it is 9.36 high and starts at 1.82.
    const double markH = h * 0.72;
    Art::DrawExclamation(p, QRectF(0, (h - markH) / 2.0, w, markH), mark);
    return image;
}

// Takes no facing, so one fibre image for each size and colour is enough where copper needs two.
QImage FibreWarning(int w, int h, const QColor &colour, const QColor &mark)
{
    QImage image = Art::Canvas(w, h);
    QPainter p(&image);
    Art::Prepare(p);
    const QRectF face = Housing(w, h);
    p.setPen(QPen(colour.lighter(130), 1.0));
    p.setBrush(colour);
    p.drawRoundedRect(face, Radius(w) - 0.5, Radius(w) - 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(colour.darker(150));
    p.drawRect(Art::FibreOpening(face));
    const double markH = h * 0.72;
    Art::DrawExclamation(p, QRectF(0, (h - markH) / 2.0, w, markH), mark);
    return image;
}

// A traffic level: a dark socket filled from the pins side in proportion to
// the load, its colour running from green to red.
void FillLevel(QPainter &p, const QPainterPath &opening, int percent)
{
    const QRectF box = opening.boundingRect();
    // Rounding ends the bar a whole number of pixels above the bottom of the box, and the minimum
    // of 1 keeps a low level visible. In a box 8 high, 5 percent gives 0.4, which rounds to 0 and
    // is raised to 1.
    const double height = std::max(1.0, std::round(box.height() * percent / 100.0));
    p.save();
    // Both rectangles are drawn over the bounding box; the clip cuts them to the real outline of
    // the opening. The clip, pen and brush end with the restore below.
    p.setClipPath(opening);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(10, 10, 12));
    p.drawRect(box);
    p.setBrush(Art::LevelColour(percent));
    p.drawRect(QRectF(box.left(), box.bottom() - height, box.width(), height));
    p.restore();
}

// Draws one facing only; MakeAll gets the other by passing the result to Turned.
QImage CopperLevel(int w, int h, int percent)
{
    QImage image = Art::Canvas(w, h);
    QPainter p(&image);
    Art::Prepare(p);
    const QRectF housing = Housing(w, h);
    p.setPen(QPen(QColor(150, 152, 158), 1.0));
    p.setBrush(QColor(30, 30, 33));
    p.drawRoundedRect(housing, Radius(w), Radius(w));
    FillLevel(p, Art::Rj45Opening(housing, false), percent);
    return image;
}

QImage FibreLevel(int w, int h, int percent)
{
    QImage image = Art::Canvas(w, h);
    QPainter p(&image);
    Art::Prepare(p);
    const QRectF face = Housing(w, h);
    p.setPen(QPen(QColor(185, 187, 192), 1.0));
    p.setBrush(QColor(30, 30, 33));
    p.drawRoundedRect(face, Radius(w) - 0.5, Radius(w) - 0.5);
    // FillLevel clips to a path, so the plain rectangle is wrapped in one.
    QPainterPath opening;
    opening.addRect(Art::FibreOpening(face));
    FillLevel(p, opening, percent);
    return image;
}

// A half turn keeps width and height, and the bar that rose from the bottom edge now hangs from
// the top.
QImage Turned(const QImage &image)
{
    return image.transformed(QTransform().rotate(180));
}

QImage Radio()
{
    QImage image = Art::Canvas(38, 27);
    QPainter p(&image);
    Art::Prepare(p);
    const QRectF area(3, 2, 32, 21);
    // The translucent pass goes first, so that the opaque arcs drawn over the same area stay crisp
    // with a soft rim around them.
    QColor glow(60, 190, 255, 70);
    Art::DrawWifi(p, area, glow, 5.0);
    Art::DrawWifi(p, area, QColor(70, 195, 255), 2.6);
    return image;
}

} // namespace

// For a housing of 26 by 21 the adjusted rectangle has the size and inset that Housing gives the
// overlays. Save and restore leave the caller's painter as it was.
void DrawPanelCopper(QPainter &p, const QRectF &housing, bool facingDown)
{
    const double r = housing.width() >= 20 ? 2.0 : 1.5;
    p.save();
    p.setPen(QPen(QColor(105, 107, 112), 1.0));
    p.setBrush(QColor(20, 20, 22));
    p.drawRoundedRect(housing.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(4, 4, 5));
    p.drawPath(Art::Rj45Opening(housing.adjusted(0.5, 0.5, -0.5, -0.5), facingDown));
    Art::DrawRj45Pins(p, housing.adjusted(0.5, 0.5, -0.5, -0.5), facingDown, QColor(176, 146, 66));
    p.restore();
}

void DrawPanelSfp(QPainter &p, const QRectF &face)
{
    p.save();
    p.setPen(QPen(QColor(205, 207, 212), 1.0));
    p.setBrush(QColor(150, 152, 158));
    // This frame reaches 2 pixels beyond the face on each side, plus half the pen, so the caller
    // needs about 2.5 pixels of free space around the face.
    p.drawRoundedRect(face.adjusted(-2, -2, 2, 2), 1.5, 1.5);
    const QRectF inner = face.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(95, 97, 102), 1.0));
    p.setBrush(QColor(118, 120, 126));
    p.drawRect(inner);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(8, 8, 10));
    p.drawRect(Art::FibreOpening(inner));
    Art::DrawFibreHoles(p, inner, QColor(60, 60, 66));
    p.restore();
}

// Unlike DrawPanelSfp, it paints nothing outside the face, so these sockets can sit edge to edge.
void DrawPanelMultimode(QPainter &p, const QRectF &face)
{
    p.save();
    const QRectF inner = face.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(120, 200, 210), 1.0));
    p.setBrush(QColor(40, 110, 120));
    p.drawRoundedRect(inner, 1.0, 1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(8, 8, 10));
    p.drawRect(Art::FibreOpening(inner));
    Art::DrawFibreHoles(p, inner, QColor(70, 70, 76));
    p.restore();
}

void DrawPanelRadio(QPainter &p, const QRectF &rect)
{
    // Same offset, area and last argument as the opaque arcs in Radio, so an overlay placed at the
    // rectangle's top left corner lands on these arcs. Only the position of the rectangle counts,
    // not its size.
    Art::DrawWifi(p, QRectF(rect.left() + 3, rect.top() + 2, 32, 21), QColor(150, 152, 158), 2.6);
}

void MakeAll(ImageSet &set)
{
    set.Save(CopperLink(kFullW, kFullH, Art::Link10()), "link_color_10base.png");
    set.Save(CopperLink(kFullW, kFullH, Art::Link100()), "link_color_100base.png");
    set.Save(CopperLink(kFullW, kFullH, Art::Link1000()), "link_color_1000base_t.png");
    set.Save(FibreLink(kFullW, kFullH, Art::Link1000()), "sfp_color_1000base.png");
    set.Save(CopperLink(kMiniW, kMiniH, Art::Link10()), "link_color_10base_mini.png");
    set.Save(CopperLink(kMiniW, kMiniH, Art::Link100()), "link_color_100base_mini.png");
    set.Save(CopperLink(kMiniW, kMiniH, Art::Link1000()), "link_color_1000base_t_mini.png");
    set.Save(FibreLink(kMiniW, kMiniH, Art::Link1000()), "mmf_1000_mini.png");

    const QColor red = Art::WarnRed();
    const QColor yellow = Art::WarnYellow();
    const QColor onRed(255, 255, 255);
    const QColor onYellow(20, 20, 20);
    // The file names follow no single scheme: "upward" turns into "up" in yellow, and the mini
    // fibre image is "mmf" in red but "sfp" in yellow. Don't derive one name from another.
    set.Save(CopperWarning(kFullW, kFullH, red, onRed, false), "abnormal_upward.png");
    set.Save(CopperWarning(kFullW, kFullH, red, onRed, true), "abnormal_down.png");
    set.Save(FibreWarning(kFullW, kFullH, red, onRed), "sfp_!.png");
    set.Save(CopperWarning(kMiniW, kMiniH, red, onRed, false), "abnormal_upward_mini.png");
    set.Save(CopperWarning(kMiniW, kMiniH, red, onRed, true), "abnormal_down_mini.png");
    set.Save(FibreWarning(kMiniW, kMiniH, red, onRed), "mmf_!_mini.png");
    set.Save(CopperWarning(kFullW, kFullH, yellow, onYellow, false), "abnormal_up_ylw.png");
    set.Save(CopperWarning(kFullW, kFullH, yellow, onYellow, true), "abnormal_down_ylw.png");
    set.Save(FibreWarning(kFullW, kFullH, yellow, onYellow), "sfp_!_ylw.png");
    set.Save(CopperWarning(kMiniW, kMiniH, yellow, onYellow, false), "abnormal_up_ylw_mini.png");
    set.Save(CopperWarning(kMiniW, kMiniH, yellow, onYellow, true), "abnormal_down_ylw_mini.png");
    set.Save(FibreWarning(kMiniW, kMiniH, yellow, onYellow), "sfp_!_ylw_mini.png");

    set.Save(Radio(), "htq50_wifi.png");

    for (int level = 0; level <= 10; ++level) {
        // The levels are 5, 10, 20 and so on up to 100. Step 0 stands for 5 percent, so no image
        // is made for zero load.
        const int n = level == 0 ? 5 : 10 * level;
        const QString num = QString::number(n);
        const QImage up = CopperLevel(kFullW, kFullH, n);
        const QImage upMini = CopperLevel(kMiniW, kMiniH, n);
        set.Save(up, "bandwidth_up_" + num + ".png");
        set.Save(Turned(up), "bandwidth_down_" + num + ".png");
        set.Save(upMini, "bandwidth_up_" + num + "_mini.png");
        set.Save(Turned(upMini), "bandwidth_down_" + num + "_mini.png");
        set.Save(FibreLevel(kFullW, kFullH, n), "sfp_bandwidth_" + num + ".png");
        set.Save(FibreLevel(kMiniW, kMiniH, n), "sfp_bandwidth_up_" + num + "_mini.png");
    }
}

} // namespace PortArt
