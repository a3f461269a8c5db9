#include <QtTest>
class tst_MessageArea : public QObject { Q_OBJECT };
QTEST_MAIN(tst_MessageArea)
#include "tst_MessageArea.moc"
