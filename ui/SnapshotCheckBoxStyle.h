#pragma once

#include <QProxyStyle>

// The look of the device table's snapshot check boxes. The panel's white
// text style leaves the toolkit's box a faint square on the dark rows, its
// tick bare, and a disabled box looking like an enabled one; this one draws
// three states a user tells apart on the dark, red and blue rows: on (a
// light box with a dark tick), off (a dark box in a light frame) and
// disabled (a grey frame, with a grey tick when on).
class SnapshotCheckBoxStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // One style for every box of the application, deleted with it.
    static SnapshotCheckBoxStyle *Shared();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;

private:
    SnapshotCheckBoxStyle() = default;
};
