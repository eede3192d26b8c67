#pragma once

// The book writers' fixture with what the tests of settled saves and of the witnesses of a book
// share: the record's path, the collector's word for a raw file it left undecided, the line book's
// made flag set by hand, and the operator's "already there".
#include "BookWritersFixture.h"

namespace tallytest {

class SettleTest : public BookWritersTest {
protected:
    QString record() const { return save + QStringLiteral("/001/.books.runs"); }
    // The line the collector's run says for a raw file it left undecided in the line book.
    QString undecidedInLineBook(const QString &name) const { return QStringLiteral("undecided ") + name + u' ' + book("回線別"); }
    // The raw file of the collector's folder with the made flag of the line book set to `flag`.
    void setLineFlag(const QString &name, char flag)
    {
        const QString raw = app->file(QStringLiteral("Work/Auto/") + name + QStringLiteral(".ith"));
        QByteArray bytes = readAll(raw);
        ASSERT_GT(bytes.size(), 18);
        bytes[18] = flag;
        ASSERT_TRUE(writeAll(raw, bytes));
    }
    // The configuration program's run on a raw file the collector left undecided, the operator
    // finding its periods in the book ("いいえ"): asked once, and made.
    void answerAlreadyThere(const QString &name)
    {
        const QStringList told = finish(*start(name, false, {QStringLiteral("fromauto"), QStringLiteral("answer=no")}));
        EXPECT_EQ(told.filter(QStringLiteral("box ")).size(), 1) << told.join(u'|').toStdString();
        EXPECT_EQ(told.last(), QStringLiteral("result 1"));
    }
};

} // namespace tallytest
