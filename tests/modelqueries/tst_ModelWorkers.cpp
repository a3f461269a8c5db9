#include <QtTest>
class tst_ModelWorkers : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(tst_ModelWorkers)
#include "tst_ModelWorkers.moc"
