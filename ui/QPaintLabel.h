#pragma once

#include <QLabel>

// The two-part bar of the Dante panel's flow counts: the first part (unicast
// flows) in green from the left edge, the second (multicast flows) in yellow
// right after it, both scaled so that the total fills the label's width.
class QPaintLabel : public QLabel
{
    Q_OBJECT

public:
    explicit QPaintLabel(QWidget *parent = nullptr);
    ~QPaintLabel() override;

    // Stores the count of the full width; the next repaint uses it.
    int SetMaxCount(int count);
    int SetUnicastCount(int count);
    int SetMulticastCount(int count);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_maxCount = 0;
    int m_unicastCount = 0;
    int m_multicastCount = 0;
};
