#include <QtTest>
class tst_frmIVRList : public QObject { Q_OBJECT };
QTEST_MAIN(tst_frmIVRList)
#include "tst_frmIVRList.moc"
