#include <QtTest>
class tst_VlanPortJobs : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(tst_VlanPortJobs)
#include "tst_VlanPortJobs.moc"
