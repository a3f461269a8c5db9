#include <QtTest>
class tst_MessagesEndToEnd : public QObject { Q_OBJECT };
QTEST_MAIN(tst_MessagesEndToEnd)
#include "tst_MessagesEndToEnd.moc"
