#include <QtTest>
class tst_BaseSettingDialog : public QObject { Q_OBJECT };
QTEST_MAIN(tst_BaseSettingDialog)
#include "tst_BaseSettingDialog.moc"
