/*
 * Draws the program's icons with QPainter and hands them to an ImageSet as PNG files, plus one ICO
 * file for the window icon. MakeAll calls a drawing function for each fixed icon and walks the
 * model table, where ModelIcon picks the drawing by device kind. Captioned tool-bar icons start
 * from ToolIcon, which leaves the space above the caption for the glyph; device icons share a 65 x
 * 32 canvas and end with Caption. Shapes are painted back to front, so the order of calls decides
 * what covers what. MakeDefaultUserIcon bypasses the set and writes a single file.
 */
#include "IconArt.h"

#include "ArtKit.h"
#include "IcoFile.h"
#include "ImageSet.h"
#include "ModelTable.h"

#include <QDir>
#include <QLinearGradient>
#include <QSaveFile>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace IconArt {
namespace {

// The window icon: a dark tile with a small connection tree, drawn for each
// size so that the 16 pixel form keeps its strokes.
QImage AppIcon(int size)
{
    QImage image = Art::Canvas(size, size);
    QPainter p(&image);
    Art::Prepare(p);
    const double s = size;
    QLinearGradient g(0, 0, 0, s);
    g.setColorAt(0, QColor(48, 54, 66));
    g.setColorAt(1, QColor(18, 20, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);

    // The stroke scales with the size but not below 1.2 pixels: at 256 it is 11.52 wide, while at
    // 16 it would shrink to 0.72 and the floor applies.
    const double line = std::max(1.2, s * 0.045);
    const QPointF root(s * 0.5, s * 0.27);
    const QPointF kids[] = {{s * 0.22, s * 0.72}, {s * 0.5, s * 0.72}, {s * 0.78, s * 0.72}};
    const QColor kidColours[] = {{70, 150, 235}, {251, 215, 16}, {255, 150, 30}};
    p.setPen(QPen(QColor(200, 204, 212), line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double bus = s * 0.5;
    // The connecting lines come first, so the root block and the child dots drawn later cover
    // their ends. A trunk runs down to the bus at half height, and a drop leads from the bus to
    // each child.
    p.drawLine(root, QPointF(root.x(), bus));
    p.drawLine(QPointF(kids[0].x(), bus), QPointF(kids[2].x(), bus));
    for (const QPointF &k : kids)
        p.drawLine(QPointF(k.x(), bus), k);
    p.setPen(Qt::NoPen);
    const double rootR = s * 0.13;
    p.setBrush(QColor(64, 212, 92));
    p.drawRoundedRect(QRectF(root.x() - rootR * 1.3, root.y() - rootR, rootR * 2.6, rootR * 2),
                      rootR * 0.4, rootR * 0.4);
    const double kidR = s * 0.09;
    for (int i = 0; i < 3; ++i) {
        p.setBrush(kidColours[i]);
        p.drawEllipse(kids[i], kidR, kidR);
    }
    return image;
}

QImage Logo()
{
    QImage image = Art::Canvas(103, 26);
    QPainter p(&image);
    Art::Prepare(p);
    // A mark of three stacked bars, then the name.
    const QColor bars[] = {{64, 212, 92}, {70, 150, 235}, {255, 150, 30}};
    for (int i = 0; i < 3; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(bars[i]);
        p.drawRoundedRect(QRectF(2, 5 + i * 6, 14 - i * 3, 4), 1.5, 1.5);
    }
    QFont font = Art::Font(17, true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    p.setFont(font);
    p.setPen(QColor(245, 245, 247));
    p.drawText(QRectF(20, 0, 83, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("KALVEX"));
    return image;
}

// Tool-bar icons sit on the white tool bar: a glyph over a caption.
const QColor kGlyph(64, 66, 72);

// Canvas and caption shared by the captioned tool-bar icons. The caption fills rows 29 to 42, so a
// caller must keep its glyph above y = 29 and centre it on half the width it passed, such as 31
// for 62. The caller then paints on the returned image with a QPainter of its own.
QImage ToolIcon(int width, const QString &caption)
{
    QImage image = Art::Canvas(width, 42);
    QPainter p(&image);
    Art::Prepare(p);
    Art::FitText(p, QRectF(0, 29, width, 13), caption, QColor(60, 62, 68), 11, false);
    return image;
}

QImage Snapshots()
{
    QImage image = ToolIcon(62, QStringLiteral("Snapshot"));
    QPainter p(&image);
    Art::Prepare(p);
    const double cx = 31;
    p.setPen(Qt::NoPen);
    p.setBrush(kGlyph);
    p.drawRoundedRect(QRectF(cx - 9, 5, 18, 5), 1.5, 1.5);
    p.drawRoundedRect(QRectF(cx - 14, 8, 28, 19), 3, 3);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QPointF(cx, 17.5), 7.2, 7.2);
    p.setBrush(QColor(70, 150, 235));
    p.drawEllipse(QPointF(cx, 17.5), 4.6, 4.6);
    p.setBrush(QColor(251, 215, 16));
    p.drawRect(QRectF(cx + 8, 10.5, 3.5, 2.5));
    return image;
}

QImage Notifications()
{
    QImage image = ToolIcon(74, QStringLiteral("Notifications"));
    QPainter p(&image);
    Art::Prepare(p);
    const double cx = 37;
    // The outline runs from the lower left over the top to the lower right, mirrored about cx, and
    // closing it draws the flat rim. The clapper overlaps the rim and merges with it in the same
    // colour.
    QPainterPath bell;
    bell.moveTo(cx - 10, 23);
    bell.cubicTo(cx - 7, 20, cx - 8, 14, cx - 7, 11);
    bell.cubicTo(cx - 6, 6, cx + 6, 6, cx + 7, 11);
    bell.cubicTo(cx + 8, 14, cx + 7, 20, cx + 10, 23);
    bell.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kGlyph);
    p.drawPath(bell);
    p.drawEllipse(QPointF(cx, 5.2), 1.8, 1.8);
    p.drawEllipse(QPointF(cx, 24.5), 3, 3);
    // No badge: the icon stays the same whatever the list holds, so it must
    // not look like one telling of unread notifications.
    return image;
}

QImage History()
{
    QImage image = ToolIcon(50, QStringLiteral("History"));
    QPainter p(&image);
    Art::Prepare(p);
    const QPointF c(25, 15);
    p.setPen(QPen(kGlyph, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt takes arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
    // starts at 200 degrees and runs 300 clockwise to 260, which leaves a 60 degree gap at the
    // lower left.
    p.drawArc(QRectF(c.x() - 11, c.y() - 11, 22, 22), 200 * 16, -300 * 16);
    p.setPen(QPen(QColor(70, 150, 235), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, QPointF(c.x(), c.y() - 7));
    p.drawLine(c, QPointF(c.x() + 5, c.y() + 3));
    // Arrow head at the open end of the dial: time running back.
    const double a = qDegreesToRadians(200.0);
    // The angle must match the start of the arc. The sine is subtracted because y grows downwards:
    // 200 degrees gives about (14.7, 18.8), left of and below the centre.
    const QPointF tip(c.x() + 11 * std::cos(a), c.y() - 11 * std::sin(a));
    p.setPen(Qt::NoPen);
    p.setBrush(kGlyph);
    p.drawPolygon(QPolygonF({tip + QPointF(-4.5, -1.5), tip + QPointF(3.5, -2.5), tip + QPointF(0, 4.5)}));
    return image;
}

QImage Dante()
{
    QImage image = ToolIcon(96, QStringLiteral("Dante Controller"));
    QPainter p(&image);
    Art::Prepare(p);
    const QRectF tile(34, 3, 28, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(206, 32, 40));
    p.drawRoundedRect(tile, 5, 5);
    QPainterPath wave;
    // One full sine period, sampled at 41 points and kept 4 pixels in from each side of the tile.
    // The last factor damps the ends: at t = 0.25 the deflection is 6 * 0.75 = 4.5 pixels.
    for (int i = 0; i <= 40; ++i) {
        const double t = i / 40.0;
        const double x = tile.left() + 4 + t * (tile.width() - 8);
        const double y = tile.center().y() - std::sin(t * 2 * M_PI) * 6 * (1 - std::abs(t - 0.5));
        if (i == 0)
            wave.moveTo(x, y);
        else
            wave.lineTo(x, y);
    }
    p.setPen(QPen(QColor(255, 255, 255), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    return image;
}

QImage Refresh()
{
    QImage image = Art::Canvas(23, 23);
    QPainter p(&image);
    Art::Prepare(p);
    const QPointF c(11.5, 11.5);
    const double r = 7;
    const QColor colour(232, 234, 238);
    p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    // From 60 degrees the arc runs 290 anticlockwise to 350, so the 70 degree gap lies at the
    // right. The arrow head sits at the start of the arc, about (15, 5.4), and points down into
    // the gap.
    p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 60 * 16, 290 * 16);
    const double a = qDegreesToRadians(60.0);
    const QPointF end(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({end + QPointF(-4.8, -3.2), end + QPointF(2.8, -4.2), end + QPointF(0.6, 3.6)}));
    return image;
}

// Device icons, 65 x 32, on the dark tree and table: the device's shape over
// its model name.
const QColor kIconText(225, 227, 232);

// Writes the name in the bottom ten rows, y 22 to 32, so the device shapes have to end at y = 22.
void Caption(QPainter &p, const QString &text)
{
    Art::FitText(p, QRectF(0, 22, 65, 10), text, kIconText, 9, false);
}

// Draws a switch front with the given socket counts. Fibre reserves its width at the right first,
// and the copper sockets are squeezed into what is left between it and the lamps.
QImage SwitchIcon(const QString &name, int copper, int fibre, bool multimode, bool poe)
{
    QImage image = Art::Canvas(65, 32);
    QPainter p(&image);
    Art::Prepare(p);
    QLinearGradient g(0, 2, 0, 21);
    g.setColorAt(0, QColor(78, 80, 86));
    g.setColorAt(1, QColor(40, 42, 46));
    p.setPen(QPen(QColor(150, 152, 158), 1.0));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1.5, 2.5, 62, 18), 2.5, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(64, 212, 92));
    p.drawEllipse(QPointF(6, 8), 1.6, 1.6);
    if (poe) {
        p.setBrush(QColor(255, 150, 30));
        p.drawEllipse(QPointF(6, 14.5), 1.6, 1.6);
    }

    // More than 8 copper sockets go in two rows, and fibre uses the same row count. Column counts
    // round up: 24 copper and 4 SFP sockets give 12 and 2 columns, fibreWidth 13, area 37 and a
    // pitch of 37 / 12 = 3.08. Eight copper and two SFP sockets stay in one row and reach the
    // largest pitch, 4.6.
    const int rows = copper > 8 ? 2 : 1;
    const int cols = (copper + rows - 1) / rows;
    const double fibreWidth = fibre > 0 ? (multimode ? 5.0 : 5.5) * ((fibre + rows - 1) / rows) + 2 : 0;
    const double left = 11;
    const double area = 63 - left - 2 - fibreWidth;
    const double pitch = std::min(4.6, area / cols);
    const double w = pitch * 0.74;
    const double top = rows == 2 ? 5.5 : 8.5;
    p.setBrush(QColor(8, 8, 10));
    for (int i = 0; i < copper; ++i) {
        // Sockets fill column by column: with two rows, port 1 is at the top left, port 2 below
        // it, and port 3 starts the next column.
        const int col = i / rows;
        const int row = i % rows;
        p.drawRect(QRectF(left + col * pitch, top + row * 6.5, w, 4.6));
    }
    const double fibreLeft = 63 - 1 - fibreWidth + 2;
    for (int i = 0; i < fibre; ++i) {
        const int col = i / rows;
        const int row = i % rows;
        p.setBrush(multimode ? QColor(80, 170, 180) : QColor(190, 192, 198));
        p.drawRect(QRectF(fibreLeft + col * 5.5, top + row * 6.5 - 0.5, 4.6, 5.6));
    }
    Caption(p, name);
    return image;
}

QImage AccessPointIcon(const QString &caption)
{
    QImage image = Art::Canvas(65, 32);
    QPainter p(&image);
    Art::Prepare(p);
    p.setPen(QPen(QColor(170, 172, 178), 1.0));
    p.setBrush(QColor(236, 238, 241));
    p.drawEllipse(QRectF(15.5, 11.5, 34, 9));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 150, 235));
    p.drawEllipse(QPointF(32.5, 16), 1.8, 1.8);
    Art::DrawWifi(p, QRectF(23, 0, 19, 11), QColor(70, 195, 255), 1.6);
    Caption(p, caption);
    return image;
}

QImage DanteIcon(const QString &caption)
{
    QImage image = Art::Canvas(65, 32);
    QPainter p(&image);
    Art::Prepare(p);
    p.setPen(QPen(QColor(150, 152, 158), 1.0));
    p.setBrush(QColor(44, 45, 49));
    p.drawRoundedRect(QRectF(8.5, 2.5, 48, 18), 2.5, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(206, 32, 40));
    p.drawRoundedRect(QRectF(12, 5, 13, 13), 3, 3);
    p.setPen(QPen(QColor(255, 255, 255), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15, 11.5), QPointF(17, 8.5));
    p.drawLine(QPointF(17, 8.5), QPointF(20, 14.5));
    p.drawLine(QPointF(20, 14.5), QPointF(22, 11.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(8, 8, 10));
    for (int i = 0; i < 2; ++i)
        p.drawRect(QRectF(31 + i * 7, 8, 5.5, 5));
    p.setBrush(QColor(64, 212, 92));
    p.drawEllipse(QPointF(50.5, 10.5), 1.7, 1.7);
    Caption(p, caption);
    return image;
}

QImage UnknownIcon(const QString &caption)
{
    QImage image = Art::Canvas(65, 32);
    QPainter p(&image);
    Art::Prepare(p);
    p.setPen(QPen(QColor(160, 162, 168), 1.2, Qt::DashLine));
    p.setBrush(QColor(60, 61, 65));
    p.drawRoundedRect(QRectF(17.5, 1.5, 30, 19), 3, 3);
    Art::FitText(p, QRectF(17, 1, 31, 20), QStringLiteral("?"), QColor(230, 232, 236), 15, true);
    Caption(p, caption);
    return image;
}

// The icon of a model by its kind; a switch shows its copper sockets and,
// after them, its fibre sockets.
QImage ModelIcon(const ModelRow &m)
{
    const QString caption = QString::fromLatin1(m.iconCaption);
    switch (m.kind) {
    case ModelTypeSwitch: {
        // Ports count from 1 and fibre follows copper, so a first fibre port of 25 means 24 copper
        // sockets, and with 28 panel ports 4 remain for fibre. A first fibre port of 0 means there
        // is none, and all panel ports are copper.
        const int copper = m.firstFibrePort ? m.firstFibrePort - 1 : m.panelPorts;
        return SwitchIcon(caption, copper, m.panelPorts - copper, m.fibre == FibreMultimode, m.poe);
    }
    case ModelTypeWlap: return AccessPointIcon(caption);
    case ModelTypeDante: return DanteIcon(caption);
    case ModelTypeOtherMaker:
    case ModelTypeUnknown: break;
    }
    return UnknownIcon(caption);
}

// A computer: screen on a stand, for devices the program knows no model of.
void DrawComputer(QPainter &p, const QColor &frame, const QColor &screen)
{
    // The base of the stand ends at y = 22, where the caption begins, so the figure cannot grow
    // downwards.
    p.setPen(QPen(frame, 1.2));
    p.setBrush(screen);
    p.drawRoundedRect(QRectF(19.5, 1.5, 26, 16), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(frame);
    p.drawRect(QRectF(30.5, 17.5, 4, 3));
    p.drawRoundedRect(QRectF(25, 20, 15, 2), 1, 1);
}

QImage OthersIcon()
{
    QImage image = Art::Canvas(65, 32);
    QPainter p(&image);
    Art::Prepare(p);
    DrawComputer(p, QColor(190, 192, 198), QColor(70, 110, 150));
    Caption(p, QStringLiteral("Other"));
    return image;
}

QImage DefaultUserIcon()
{
    QImage image = Art::Canvas(65, 32);
    QPainter p(&image);
    Art::Prepare(p);
    DrawComputer(p, QColor(205, 207, 212), QColor(50, 130, 200));
    Caption(p, QStringLiteral("Device"));
    return image;
}

// The tree's marks go left of a device icon: warning and information.
QImage WarningMark()
{
    QImage image = Art::Canvas(24, 32);
    QPainter p(&image);
    Art::Prepare(p);
    QPainterPath triangle;
    triangle.moveTo(12, 6);
    triangle.lineTo(23, 26);
    triangle.lineTo(1, 26);
    triangle.closeSubpath();
    p.setPen(QPen(QColor(255, 200, 190), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(232, 52, 30));
    p.drawPath(triangle);
    Art::DrawExclamation(p, QRectF(8, 12, 8, 11.5), QColor(255, 255, 255));
    return image;
}

QImage InfoMark()
{
    QImage image = Art::Canvas(24, 32);
    QPainter p(&image);
    Art::Prepare(p);
    p.setPen(QPen(QColor(180, 215, 250), 1.0));
    p.setBrush(QColor(0, 126, 230));
    p.drawEllipse(QRectF(1.5, 5.5, 21, 21));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QPointF(12, 10.8), 1.8, 1.8);
    p.drawRoundedRect(QRectF(10.4, 14, 3.2, 9), 1, 1);
    return image;
}

} // namespace

// Makes the whole icon group. The set counts a name saved twice as an error, so the fixed names
// and the icon names of the model rows all have to differ.
void MakeAll(ImageSet &set)
{
    QList<QImage> icoImages;
    // The icon file keeps this order, so the sizes go from largest to smallest.
    for (int size : {256, 128, 48, 32, 16})
        icoImages << AppIcon(size);
    set.SaveBytes(IcoFileBytes(icoImages), QStringLiteral("icon_app.ico"));
    set.Save(Logo(), QStringLiteral("logo_kalvex.png"));

    set.Save(Snapshots(), QStringLiteral("icon_toolbar_Snapshots.png"));
    set.Save(Notifications(), QStringLiteral("icon_toolbar_Notifications.png"));
    set.Save(History(), QStringLiteral("icon_toolbar_History.png"));
    set.Save(Dante(), QStringLiteral("icon_toolbar_Dante.png"));
    set.Save(Refresh(), QStringLiteral("icon_refresh.png"));

    for (const ModelRow *m = ModelRowsBegin(); m != ModelRowsEnd(); ++m)
        set.Save(ModelIcon(*m), QString::fromLatin1(m->icon));
    set.Save(OthersIcon(), QStringLiteral("others.png"));

    set.Save(InfoMark(), QStringLiteral("icon_tree_info.png"));
    set.Save(WarningMark(), QStringLiteral("icon_tree_!.png"));
}

// Writes outside any ImageSet, so this call adds nothing to the resource collection and tells of
// an error only by its return value. mkpath also succeeds when the folder already exists.
bool MakeDefaultUserIcon(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QSaveFile file(folder + QStringLiteral("/A00_default.png"));
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed step
    // leaves an existing icon as it was. The && chain lets commit run only after a complete save.
    return file.open(QIODevice::WriteOnly) && DefaultUserIcon().save(&file, "PNG") && file.commit();
}

} // namespace IconArt
