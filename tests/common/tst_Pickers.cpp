// The file and folder pickers as the operator sees them: every text of their list in Japanese, as
// on the program's other screens.
#include "common/CommonUi.h"
#include "common/mdlPath.h"
#include "support/TestSupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QtTest>

#include <memory>

#include <sys/time.h>

// Opens each picker on a temporary folder holding one folder and one file, and checks the row the
// list gives for one of them. The picker call blocks, so a timer started before it reads the row
// from inside the picker's event loop and then cancels the picker. The texts it stored are
// compared once the call returns. The catalogue and the CommonUi object are set up once and serve
// every data row.
class tst_Pickers : public QObject {
    Q_OBJECT

    std::unique_ptr<common_ui::CommonUi> m_commonUi;
    std::unique_ptr<QTranslator> m_qtJapanese;

private slots:
    void initTestCase()
    {
        // The toolkit's Japanese catalogue, loaded as both programs load it.
        m_qtJapanese = std::make_unique<QTranslator>();
        QVERIFY(m_qtJapanese->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QApplication::installTranslator(m_qtJapanese.get());
        m_commonUi = std::make_unique<common_ui::CommonUi>();
    }
    void cleanupTestCase()
    {
        // Taken down in the reverse order of initTestCase, so the catalogue stays installed until
        // the CommonUi object is gone.
        m_commonUi.reset();
        QApplication::removeTranslator(m_qtJapanese.get());
        m_qtJapanese.reset();
    }

    // The list's size, type and date columns of an entry, whatever the desktop's locale: the
    // toolkit's own words for the size and the kind of entry, and the date as the program writes it.
    void theListSpeaksJapanese_data()
    {
        QTest::addColumn<bool>("folderPicker");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("type");
        QTest::newRow("folder picker, a folder") << true << QStringLiteral("録音") << QString() << QStringLiteral("フォルダ");
        // The file is created empty, hence 0 バイト; a folder's size cell is expected blank.
        QTest::newRow("open picker, a file") << false << QStringLiteral("本社.ivd") << QStringLiteral("0 バイト") << QStringLiteral("ivd ファイル");
    }
    void theListSpeaksJapanese()
    {
        QFETCH(bool, folderPicker);
        QFETCH(QString, entry);
        QFETCH(QString, size);
        QFETCH(QString, type);
        const QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("録音")));
        QFile file(folder.filePath(QStringLiteral("本社.ivd")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Built in local time, so the expected text does not depend on the machine's time zone.
        const QDateTime modified(QDate(2026, 3, 4), QTime(5, 6, 7));
        for (const QString &name : {QStringLiteral("録音"), QStringLiteral("本社.ivd")}) {
            // The first element is the access time, the second the modification time.
            const timeval times[2] = {{time_t(modified.toSecsSinceEpoch()), 0}, {time_t(modified.toSecsSinceEpoch()), 0}};
            QCOMPARE(::utimes(QFile::encodeName(folder.filePath(name)).constData(), times), 0);
        }

        // Stays as it is if the picker call returns before the timer finds a picker, so the
        // comparison of the type fails with the reason in it.
        QString seenType = QStringLiteral("no picker came"), seenSize, seenDate;
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            auto *list = picker ? picker->findChild<QTreeView *>(QStringLiteral("treeView")) : nullptr;
            // Without this the blocked call would never return when the entry does not appear.
            if (picker && waited.elapsed() > testsupport::waitBoundMs(30000)) {
                seenType = QStringLiteral("the list never showed ") + entry;
                picker->reject();
                return;
            }
            // The next tick, 20 ms later, tries again.
            if (!list || !list->model())
                return;
            const QAbstractItemModel *model = list->model();
            const QModelIndex root = list->rootIndex();
            for (int row = 0; row < model->rowCount(root); ++row) {
                const QModelIndex name = model->index(row, 0, root);
                if (name.data().toString() != entry)
                    continue;
                const QString date = name.siblingAtColumn(3).data().toString();
                // Nothing is stored before the date is there, so the three texts come from the
                // same finished row.
                if (date.isEmpty())
                    return; // the list has not read the entry's details yet
                seenSize = name.siblingAtColumn(1).data().toString();
                seenType = name.siblingAtColumn(2).data().toString();
                seenDate = date;
                if (!qEnvironmentVariableIsEmpty("RUD_SHOT_DIR")) {
                    list->header()->resizeSections(QHeaderView::ResizeToContents);
                    // The row's name gives the file name: "open picker, a file" is saved as
                    // picker-open-picker,-a-file.png.
                    picker->grab().save(qEnvironmentVariable("RUD_SHOT_DIR") + QStringLiteral("/picker-")
                                        + QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))
                                        + QStringLiteral(".png"));
                }
                // Cancelling ends the picker's loop and lets the test go on.
                picker->reject();
                return;
            }
        });
        poll.start();
        if (folderPicker)
            gfnsSelectFolder(QStringLiteral("保存先フォルダの選択"), nullptr, folder.path());
        else
            gfnsSelectOpenFile(nullptr, QStringLiteral("開く"), folder.path(), QStringLiteral("登録データ (*.ivd)"), QStringLiteral("*.ivd"));
        poll.stop();
        // Compared first, because a failure to find the picker or the entry is told in this text.
        QCOMPARE(seenType, type);
        QCOMPARE(seenSize, size);
        // 05:06:07 is expected as 5:06: no leading zero on the hour and no seconds, while month
        // and day keep theirs.
        QCOMPARE(seenDate, QStringLiteral("2026/03/04 5:06"));
    }
};

QTEST_MAIN(tst_Pickers)

#include "tst_Pickers.moc"
