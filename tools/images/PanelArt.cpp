/*
 * Paints the front panels of switches and access points on images of the size given in the model
 * table. Port positions are stored in surface coordinates and shifted by SurfaceOffset into image
 * coordinates, so that the painted sockets match the port labels. For a switch, Sockets collects
 * the rectangles once, and the recessed blocks, sockets, numbers and reset pin are all derived
 * from them. MakeAll walks the model table and saves the panels under their file names.
 */
#include "PanelArt.h"

#include "ArtKit.h"
#include "ImageSet.h"
#include "ModelTable.h"
#include "PortArt.h"
#include "PortPositionTable.h"

#include <QLinearGradient>
#include <QStringList>
#include <QVector>
#include <algorithm>

namespace PanelArt {
namespace {

// The panel image sits at the left of the 700 x 100 surface and is centred
// vertically in it (the label's default alignment); this is its top offset.
int SurfaceOffset(int height) { return (kPanelSurfaceHeight - height) / 2; }

// One port of a switch panel, in image coordinates; rect is the area of the port picture, and down
// marks a socket mounted upside down.
struct Socket
{
    int port;
    QRectF rect;
    bool fibre;
    bool down;
};

QVector<Socket> Sockets(const ModelRow &m)
{
    QVector<Socket> sockets;
    const PortPointRows rows = m.ports;
    const int off = SurfaceOffset(m.panelHeight);
    const bool mini = m.smallSockets;
    // Ports count from 1; the smaller of the two counts keeps the loop within the position table.
    for (int port = 1; port <= std::min(m.panelPorts, rows.count); ++port) {
        const PortPoint *pt = rows.At(port);
        // Table positions are measured on the surface: a panel 80 high on the 100 high surface
        // sits 10 down, so 10 comes off here along with the label offset.
        const double top = pt->y - kPortLabelTopOffset - off;
        QRectF rect(pt->x, top, kPortLabelWidth, kPortLabelHeight);
        if (mini) {
            // The small images sit vertically centred in the port label.
            rect = QRectF(pt->x, top + (kPortLabelHeight - kMiniPortImageHeight) / 2,
                          kMiniPortImageWidth, kMiniPortImageHeight);
        }
        sockets.push_back({port, rect, IsFibrePort(m.no, port), IsPortFacingDownOnPanel(m.no, port)});
    }
    return sockets;
}

// Copper sockets close together share one recessed block.
QVector<QRectF> CopperBlocks(const QVector<Socket> &sockets)
{
    QVector<QRectF> blocks;
    for (const Socket &s : sockets) {
        if (s.fibre)
            continue;
        // Each socket grows by 3 on every side and a block is tested with 8 more, so copper
        // sockets less than 3 + 3 + 8 = 14 pixels apart end up in one block, across or down.
        QRectF r = s.rect.adjusted(-3, -3, 3, 3);
        bool merged = true;
        // A union may reach blocks that the socket alone did not, so the search starts again after
        // every merge. It ends because each merge removes a block. The break is needed because
        // remove shifts the indexes.
        while (merged) {
            merged = false;
            for (int i = 0; i < blocks.size(); ++i) {
                if (blocks[i].adjusted(-8, -8, 8, 8).intersects(r)) {
                    r = r.united(blocks[i]);
                    blocks.remove(i);
                    merged = true;
                    break;
                }
            }
        }
        blocks.push_back(r);
    }
    return blocks;
}

void DrawFace(QPainter &p, int w, int h, const QColor &top, const QColor &bottom, const QColor &edge)
{
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(edge, 1.0));
    p.setBrush(g);
    // The half-pixel inset centres the 1 pixel outline on whole pixels and keeps it within the
    // image.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1.0, h - 1.0), 4, 4);
    p.setPen(QPen(QColor(255, 255, 255, 28), 1.0));
    p.drawLine(QPointF(4, 1.5), QPointF(w - 4, 1.5));
}

void DrawLed(QPainter &p, const QPointF &centre, const QColor &colour, const QString &caption,
             const QColor &textColour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(colour.red(), colour.green(), colour.blue(), 70));
    p.drawEllipse(centre, 4.5, 4.5);
    p.setBrush(colour);
    p.drawEllipse(centre, 2.6, 2.6);
    Art::FitText(p, QRectF(centre.x() + 6, centre.y() - 5, 30, 10), caption, textColour, 8, false,
                 Qt::AlignLeft | Qt::AlignVCenter);
}

QImage Switch(const ModelRow &m)
{
    QImage image = Art::Canvas(m.panelWidth, m.panelHeight);
    QPainter p(&image);
    Art::Prepare(p);
    DrawFace(p, m.panelWidth, m.panelHeight, QColor(62, 64, 68), QColor(36, 38, 41), QColor(96, 98, 104));

    const QVector<Socket> sockets = Sockets(m);
    const bool mini = m.smallSockets;

    // The leftmost socket edge limits the name text, the rightmost one places the reset pin. With
    // the first socket at 120 the text is 104 wide from x = 9 and so ends 7 pixels before it; the
    // width does not drop below 40.
    double firstX = m.panelWidth;
    double lastX = 0;
    for (const Socket &s : sockets) {
        firstX = std::min(firstX, s.rect.left());
        lastX = std::max(lastX, s.rect.right());
    }

    // Maker and model at the top left, status lamps below them.
    const double textWidth = std::max(40.0, firstX - 16);
    Art::FitText(p, QRectF(9, 7, textWidth, 14), QStringLiteral("KALVEX"), QColor(240, 240, 242),
                 12, true, Qt::AlignLeft | Qt::AlignVCenter);
    Art::FitText(p, QRectF(9, 21, textWidth, 12), QString::fromLatin1(m.name),
                 QColor(185, 187, 192), 9, false, Qt::AlignLeft | Qt::AlignVCenter);
    if (m.poe) {
        p.setPen(QPen(QColor(255, 150, 30), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(9.5, 38.5, 34, 13), 3, 3);
        Art::FitText(p, QRectF(10, 39, 33, 12), QStringLiteral("PoE+"), QColor(255, 170, 60), 9,
                     true);
    }
    DrawLed(p, QPointF(14, m.panelHeight - 27), QColor(64, 212, 92), QStringLiteral("PWR"),
            QColor(170, 172, 178));
    DrawLed(p, QPointF(14, m.panelHeight - 14), QColor(64, 212, 92), QStringLiteral("SYS"),
            QColor(170, 172, 178));

    // The blocks must be painted before the sockets, or they would cover them.
    for (const QRectF &block : CopperBlocks(sockets)) {
        p.setPen(QPen(QColor(22, 23, 25), 1.0));
        p.setBrush(QColor(28, 29, 32));
        p.drawRoundedRect(block, 3, 3);
    }

    for (const Socket &s : sockets) {
        if (!s.fibre)
            PortArt::DrawPanelCopper(p, s.rect, s.down);
        else if (mini)
            PortArt::DrawPanelMultimode(p, s.rect);
        else
            PortArt::DrawPanelSfp(p, s.rect);
    }

    // Port numbers: beside the small sockets, above an upright socket and
    // below one mounted upside down on the two-row models.
    const QColor numberColour(175, 177, 183);
    for (const Socket &s : sockets) {
        const QString number = QString::number(s.port);
        if (mini) {
            Art::FitText(p, QRectF(s.rect.right() + 1, s.rect.top(), 11, s.rect.height()), number,
                         numberColour, 8, false, Qt::AlignLeft | Qt::AlignVCenter);
        } else if (!s.down || s.fibre) {
            // Fibre ports take this branch even when marked down. The number is 9 high, so it ends
            // 1 pixel above a copper socket and 3 above a fibre one.
            const double lift = s.fibre ? 12 : 10;
            Art::FitText(p, QRectF(s.rect.left(), s.rect.top() - lift, s.rect.width(), 9), number,
                         numberColour, 8);
        } else {
            Art::FitText(p, QRectF(s.rect.left(), s.rect.bottom() + 1, s.rect.width(), 9), number,
                         numberColour, 8);
        }
    }

    // A reset pin where the panel leaves room after the last port.
    if (m.panelWidth - lastX >= 40) {
        // The pin is centred in the free strip. At the smallest strip of 40 the 36 wide caption
        // leaves 2 pixels on each side.
        const QPointF pin(lastX + (m.panelWidth - lastX) / 2, m.panelHeight / 2.0 - 4);
        p.setPen(QPen(QColor(110, 112, 118), 1.0));
        p.setBrush(QColor(10, 10, 12));
        p.drawEllipse(pin, 2.5, 2.5);
        Art::FitText(p, QRectF(pin.x() - 18, pin.y() + 5, 36, 10), QStringLiteral("RESET"),
                     QColor(150, 152, 158), 7);
    }
    return image;
}

QImage AccessPoint(const ModelRow &m)
{
    const int w = m.panelWidth;
    const int h = m.panelHeight;
    QImage image = Art::Canvas(w, h);
    QPainter p(&image);
    Art::Prepare(p);
    DrawFace(p, w, h, QColor(236, 238, 240), QColor(200, 203, 208), QColor(140, 142, 148));

    const int off = SurfaceOffset(h);
    const PortPointRows rows = m.ports;
    const QColor text(70, 72, 78);
    Art::FitText(p, QRectF(12, 9, 80, 15), QStringLiteral("KALVEX"), QColor(40, 42, 48), 13, true,
                 Qt::AlignLeft | Qt::AlignVCenter);
    Art::FitText(p, QRectF(12, 24, 80, 12), QString::fromLatin1(m.name), text, 10, false,
                 Qt::AlignLeft | Qt::AlignVCenter);
    DrawLed(p, QPointF(17, h - 20), QColor(64, 212, 92), QStringLiteral("PWR"), text);

    // An access point needs three points in the port table: 1 is the wired socket, 2 and 3 are the
    // radios, captioned 2.4GHz and 5GHz in this order.
    const PortPoint *wired = rows.At(1);
    const QRectF port(wired->x, wired->y - kPortLabelTopOffset - off, kPortLabelWidth,
                      kPortLabelHeight);
    p.setPen(QPen(QColor(150, 152, 158), 1.0));
    p.setBrush(QColor(180, 183, 188));
    p.drawRoundedRect(port.adjusted(-3, -3, 3, 3), 3, 3);
    PortArt::DrawPanelCopper(p, port, IsPortFacingDownOnPanel(m.no, 1));
    Art::FitText(p, QRectF(port.left() - 8, port.bottom() + 4, port.width() + 16, 10),
                 QStringLiteral("LAN/PoE"), text, 8);

    const char *captions[] = {"2.4GHz", "5GHz"};
    for (int row = 2; row <= 3; ++row) {
        const PortPoint *pt = rows.At(row);
        // Radio positions give the top of the label itself, so unlike the socket they lose only
        // the surface offset.
        const QRectF radio(pt->x, pt->y - off, kRadioLabelWidth, kRadioLabelHeight);
        PortArt::DrawPanelRadio(p, radio);
        Art::FitText(p, QRectF(radio.left() - 4, radio.bottom() + 2, radio.width() + 8, 10),
                     QString::fromLatin1(captions[row - 2]), text, 8);
    }
    return image;
}

} // namespace

// One panel per panel file of the model table, in number order; a row that
// shares the panel of an earlier one (the reserved number) draws nothing.
void MakeAll(ImageSet &set)
{
    QStringList drawn;
    for (const ModelRow *m = ModelRowsBegin(); m != ModelRowsEnd(); ++m) {
        // The null test comes first because the name is read right after it. Skipping repeats also
        // matters to the set, which counts a name saved twice as an error.
        if (!m->panelImage || drawn.contains(QLatin1String(m->panelImage)))
            continue;
        drawn << QString::fromLatin1(m->panelImage);
        if (m->kind == ModelTypeSwitch)
            set.Save(Switch(*m), drawn.last());
        else if (m->kind == ModelTypeWlap)
            set.Save(AccessPoint(*m), drawn.last());
    }
}

} // namespace PanelArt
