/*
 * Paints the pictures of the Dante panel and hands each to an ImageSet under its file name.
 * MakeAll calls one function per kind of picture; each makes a transparent canvas, prepares a
 * painter through ArtKit, draws from back to front and returns the image. The panel background
 * gives most positions in surface coordinates, which At turns into image ones, while the small
 * images use their own pixels. Fields and wells must stay where the panel lays its labels and
 * state images over them.
 */
#include "DanteArt.h"

#include "ArtKit.h"
#include "ImageSet.h"

#include <QLinearGradient>

namespace DanteArt {
namespace {

// The artwork lies at (4, 17) on the panel surface (its label is 676 x 137 at
// (4, -1) and centres the 100 pixel high image); the surface's value labels
// are placed over the fields drawn here, so positions below are the surface
// positions of those labels minus that offset.
constexpr double kOffX = 4;
// Centring 100 in 137 leaves 18 whole pixels above the image, and the label itself starts 1 above
// the surface, which gives 17.
constexpr double kOffY = 17;

QRectF At(double surfaceX, double surfaceY, double w, double h)
{
    return QRectF(surfaceX - kOffX, surfaceY - kOffY, w, h);
}

const QColor kCaption(165, 167, 172);
const QColor kHeading(215, 217, 222);

void Field(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(QColor(84, 86, 90), 1.0));
    p.setBrush(QColor(34, 35, 38));
    // The half-pixel inset puts the one-pixel outline on pixel centres, so it is drawn sharp and
    // stays within r.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

// Both heights are surface coordinates: barY is the top of the bar, numberY that of the caption
// row. For the TX row, 58 and 66 become 41 and 49 in the image; the bar ends at 51, and the
// captions are centred in the 16 pixels from 49.
void FlowRow(QPainter &p, double barY, double numberY, const QString &title)
{
    // Bar trough under the two-part bar of the flow counts.
    const QRectF bar = At(120, barY, 221, 10);
    p.setPen(QPen(QColor(90, 92, 96), 1.0));
    p.setBrush(QColor(26, 27, 30));
    // The outline runs 1.5 pixels outside the bar's rectangle, so it stays clear of the bar laid
    // over it and leaves one pixel of dark trough between them.
    p.drawRect(bar.adjusted(-1.5, -1.5, 1.5, 1.5));
    Art::FitText(p, QRectF(bar.left() - 86, bar.top() - 3, 80, 16), title, kHeading, 10, true,
                 Qt::AlignLeft | Qt::AlignVCenter);

    const double y = numberY - kOffY;
    // Here x is a surface position and w the whole width of the entry, legend square included. A
    // legend moves the text right by 9, the 6-pixel square and a gap of 3, and costs it as much
    // width: Unicast has 54 - 9 = 45 left. A null legend leaves out the square.
    auto caption = [&](double x, double w, const QString &text, const QColor *legend) {
        double left = x - kOffX;
        if (legend) {
            p.setPen(Qt::NoPen);
            p.setBrush(*legend);
            p.drawRect(QRectF(left, y + 5, 6, 6));
            left += 9;
        }
        Art::FitText(p, QRectF(left, y, w - (left - (x - kOffX)), 16), text, kCaption, 9, false,
                     Qt::AlignLeft | Qt::AlignVCenter);
    };
    const QColor unicast(64, 212, 92);
    const QColor multicast(251, 215, 16);
    caption(35, 24, QStringLiteral("Max"), nullptr);
    caption(120, 54, QStringLiteral("Unicast"), &unicast);
    caption(205, 59, QStringLiteral("Multicast"), &multicast);
    caption(295, 29, QStringLiteral("Free"), nullptr);
}

QImage Panel()
{
    QImage image = Art::Canvas(666, 100);
    QPainter p(&image);
    Art::Prepare(p);
    QLinearGradient g(0, 0, 0, 100);
    g.setColorAt(0, QColor(60, 61, 64));
    g.setColorAt(1, QColor(46, 47, 50));
    p.setPen(QPen(QColor(98, 100, 104), 1.0));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, 665, 99), 5, 5);

    // Device name field and the two flow rows.
    Field(p, At(35, 26, 301, 23));
    // The caption fills the 9 pixels between the image's top edge and the field, surface 17 to 26,
    // so a taller one would run into the field.
    Art::FitText(p, At(37, 17, 120, 9), QStringLiteral("DEVICE NAME"), kCaption, 7, false,
                 Qt::AlignLeft | Qt::AlignVCenter);
    FlowRow(p, 58, 66, QStringLiteral("TX Flows"));
    FlowRow(p, 88, 96, QStringLiteral("RX Flows"));

    // Separator between the flow section and the format and counter section.
    p.setPen(QPen(QColor(84, 86, 90), 1.0));
    // Given in image pixels, not through At; the .5 makes the one-pixel line fill column 347
    // alone.
    p.drawLine(QPointF(347.5, 8), QPointF(347.5, 92));

    // Clock and format: the lock state and the rate / depth / latency text.
    Field(p, At(357, 38, 144, 20));
    // Utilisation and error counters.
    Art::FitText(p, At(389, 62, 75, 13), QStringLiteral("Utilization"), kHeading, 9, true,
                 Qt::AlignRight | Qt::AlignVCenter);
    Art::FitText(p, At(470, 62, 75, 13), QStringLiteral("Errors"), kHeading, 9, true,
                 Qt::AlignRight | Qt::AlignVCenter);
    Art::FitText(p, At(362, 78, 24, 15), QStringLiteral("Tx"), kCaption, 9, false,
                 Qt::AlignLeft | Qt::AlignVCenter);
    Art::FitText(p, At(362, 94, 24, 15), QStringLiteral("Rx"), kCaption, 9, false,
                 Qt::AlignLeft | Qt::AlignVCenter);
    p.setPen(QPen(QColor(84, 86, 90), 1.0));
    // At is called with no size just to convert a point. The rule fills the single pixel row
    // between the Tx caption, surface 78 to 93, and the Rx caption, which starts at 94.
    p.drawLine(QPointF(At(389, 93, 0, 0).left(), At(389, 93, 0, 0).top() + 0.5),
               QPointF(At(545, 93, 0, 0).left(), At(545, 93, 0, 0).top() + 0.5));
    Field(p, At(503, 38, 84, 20));

    Art::FitText(p, At(565, 62, 64, 13), QStringLiteral("Counters"), kCaption, 8, false,
                 Qt::AlignCenter);
    return image;
}

QImage ClearButton(const QColor &face, const QColor &text, int sink)
{
    QImage image = Art::Canvas(54, 25);
    QPainter p(&image);
    Art::Prepare(p);
    QLinearGradient g(0, 0, 0, 25);
    // A raised button runs from lighter at the top to darker at the bottom. With sink set,
    // lighter(95) is a factor below 100 and so darkens, by about what darker(105) does, which
    // leaves the face flat as if pressed.
    g.setColorAt(0, face.lighter(sink ? 95 : 118));
    g.setColorAt(1, face.darker(sink ? 105 : 118));
    p.setPen(QPen(face.lighter(150), 1.0));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, 53, 24), 4, 4);
    Art::FitText(p, QRectF(0, sink, 54, 25), QStringLiteral("CLEAR"), text, 11, true);
    return image;
}

QImage Lock(bool locked)
{
    QImage image = Art::Canvas(62, 12);
    QPainter p(&image);
    Art::Prepare(p);
    const QColor colour = locked ? QColor(64, 212, 92) : QColor(240, 96, 60);
    // Padlock: a shackle over a body, opened to the right when unlocked.
    p.setPen(QPen(colour, 1.4));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, so this is the upper half of the ellipse, whose ends
    // lie at its middle height: 0.8 + 7 / 2 = 4.3 when locked, where the legs begin.
    if (locked)
        p.drawArc(QRectF(2.2, 0.8, 5.6, 7), 0, 180 * 16);
    else
        p.drawArc(QRectF(5.2, 0.2, 5.6, 7), 0, 180 * 16);
    p.drawLine(QPointF(2.2, 4.3), QPointF(2.2, 6));
    if (locked)
        p.drawLine(QPointF(7.8, 4.3), QPointF(7.8, 6));
    // The body is painted after the legs because they run down to 6 and it starts at 5.5, which
    // hides their ends.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(0.8, 5.5, 8.4, 6), 1, 1);
    Art::FitText(p, QRectF(13, 0, 49, 12), locked ? QStringLiteral("LOCKED") : QStringLiteral("UNLOCKED"),
                 colour, 9, true, Qt::AlignLeft | Qt::AlignVCenter);
    return image;
}

QImage Mute(bool on)
{
    QImage image = Art::Canvas(46, 16);
    QPainter p(&image);
    Art::Prepare(p);
    if (on) {
        p.setPen(QPen(QColor(255, 120, 110), 1.0));
        p.setBrush(QColor(214, 34, 26));
    } else {
        p.setPen(QPen(QColor(110, 112, 118), 1.0));
        p.setBrush(QColor(40, 41, 44));
    }
    p.drawRoundedRect(QRectF(0.5, 0.5, 45, 15), 3, 3);
    Art::FitText(p, QRectF(0, 0, 46, 16), QStringLiteral("MUTE"),
                 on ? QColor(255, 255, 255) : QColor(120, 122, 128), 10, true);
    return image;
}

// The canvas has the 32 x 21 size of the interface wells in NodeMode, over which the state images
// are laid; change both together.
QImage PortState(const QColor &face, const QColor &text, const QString &caption)
{
    QImage image = Art::Canvas(32, 21);
    QPainter p(&image);
    Art::Prepare(p);
    p.setPen(QPen(face.lighter(135), 1.0));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(0.5, 0.5, 31, 20), 3, 3);
    Art::FitText(p, QRectF(0, 0, 32, 21), caption, text, 11, true);
    return image;
}

// The node-mode diagrams: the device with its two interfaces, whose state
// images the panel lays at (15, 32) and (75, 32) of the diagram, and how
// they reach the network.
enum class Node { DaisyChain, Redundant, SinglePort };

QImage NodeMode(Node mode)
{
    QImage image = Art::Canvas(122, 96);
    QPainter p(&image);
    Art::Prepare(p);
    const QString title = mode == Node::DaisyChain ? QStringLiteral("Daisy Chain")
                          : mode == Node::Redundant ? QStringLiteral("Redundant")
                                                    : QStringLiteral("Single Port");
    Art::FitText(p, QRectF(0, 1, 122, 14), title, QColor(220, 222, 226), 11, true);

    p.setPen(QPen(QColor(130, 132, 138), 1.0));
    p.setBrush(QColor(44, 45, 48));
    p.drawRoundedRect(QRectF(4.5, 20.5, 113, 50), 4, 4);

    // The wells' centres fall at about x 31 and 91. The captions, wires and network boxes below
    // use the same two values, so moving a well means moving them too.
    const QRectF primary(15, 32, 32, 21);
    const QRectF secondary(75, 32, 32, 21);
    for (const QRectF &r : {primary, secondary}) {
        p.setPen(QPen(QColor(90, 92, 96), 1.0));
        p.setBrush(QColor(24, 25, 27));
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    // A single-port device still shows its second well, with the caption dimmed and no wire.
    const bool secondaryUsed = mode != Node::SinglePort;
    Art::FitText(p, QRectF(5, 55, 52, 12), mode == Node::DaisyChain ? QStringLiteral("Port 1")
                                                                     : QStringLiteral("Primary"),
                 QColor(190, 192, 198), 9);
    Art::FitText(p, QRectF(65, 55, 52, 12), mode == Node::DaisyChain ? QStringLiteral("Port 2")
                                                                      : QStringLiteral("Secondary"),
                 secondaryUsed ? QColor(190, 192, 198) : QColor(110, 112, 118), 9);

    const QColor wire(120, 190, 255);
    QPen wirePen(wire, 2.0, Qt::SolidLine, Qt::RoundCap);
    const double downTop = 71;
    if (mode == Node::DaisyChain) {
        // One chain through both interfaces.
        p.setPen(wirePen);
        p.drawLine(QPointF(31, downTop), QPointF(31, 82));
        p.drawLine(QPointF(91, downTop), QPointF(91, 82));
        // The line stops 3 pixels short of each arrow tip, so that its round ends are hidden
        // inside the arrowheads.
        p.drawLine(QPointF(4, 82), QPointF(118, 82));
        p.setPen(Qt::NoPen);
        p.setBrush(wire);
        p.drawPolygon(QPolygonF({QPointF(1, 82), QPointF(7, 78.5), QPointF(7, 85.5)}));
        p.drawPolygon(QPolygonF({QPointF(121, 82), QPointF(115, 78.5), QPointF(115, 85.5)}));
        return image;
    }
    auto network = [&](double cx, const QString &name, const QColor &colour) {
        p.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(cx, downTop), QPointF(cx, 80));
        p.setPen(QPen(colour, 1.0));
        p.setBrush(QColor(colour.red(), colour.green(), colour.blue(), 60));
        p.drawRoundedRect(QRectF(cx - 24.5, 80.5, 49, 14), 6, 6);
        Art::FitText(p, QRectF(cx - 24, 81, 48, 13), name, QColor(230, 232, 236), 9);
    };
    network(31, mode == Node::Redundant ? QStringLiteral("Net A") : QStringLiteral("Network"), wire);
    if (mode == Node::Redundant)
        network(91, QStringLiteral("Net B"), QColor(255, 170, 70));
    return image;
}

} // namespace

void MakeAll(ImageSet &set)
{
    set.Save(Panel(), QStringLiteral("panel_dante.png"));
    // The three buttons share size and outline, so swapping them on hover or press moves nothing
    // but the label, one pixel down when pressed.
    set.Save(ClearButton(QColor(88, 89, 93), QColor(235, 236, 240), 0),
             QStringLiteral("panel_dante_btn_clear.png"));
    set.Save(ClearButton(QColor(120, 122, 128), QColor(255, 255, 255), 0),
             QStringLiteral("panel_dante_btn_clear_hover.png"));
    set.Save(ClearButton(QColor(58, 59, 62), QColor(210, 212, 216), 1),
             QStringLiteral("panel_dante_btn_clear_down.png"));
    set.Save(Lock(true), QStringLiteral("panel_dante_icon_locked.png"));
    set.Save(Lock(false), QStringLiteral("panel_dante_icon_unlocked.png"));
    set.Save(Mute(true), QStringLiteral("panel_dante_ind_mute_on.png"));
    set.Save(Mute(false), QStringLiteral("panel_dante_ind_mute_off.png"));
    // The 100 and 1G faces repeat the values of Art::Link100 and Art::Link1000, so a change there
    // has to be made here too for the colours to agree.
    set.Save(PortState(QColor(255, 150, 30), QColor(30, 20, 0), QStringLiteral("100")),
             QStringLiteral("DANTE_port_state_100.png"));
    set.Save(PortState(QColor(64, 212, 92), QColor(0, 30, 8), QStringLiteral("1G")),
             QStringLiteral("DANTE_port_state_1G.png"));
    set.Save(PortState(QColor(70, 72, 76), QColor(170, 172, 178), QStringLiteral("NC")),
             QStringLiteral("DANTE_port_state_NC.png"));
    set.Save(NodeMode(Node::DaisyChain), QStringLiteral("Dante_node_DaisyChain.png"));
    set.Save(NodeMode(Node::Redundant), QStringLiteral("Dante_node_Redundant.png"));
    set.Save(NodeMode(Node::SinglePort), QStringLiteral("Dante_node_SinglePort.png"));
}

} // namespace DanteArt
