/*
 * Gives the registration tests a temporary working database and the means to build and inspect the
 * packed image made from it. The constructor creates the database; a test can change it with exec
 * or fillEveryKind and then call pack. The query helpers open a connection of their own for each
 * call, so they depend on changes having been committed. Block sums are calculated here without
 * the packing code, and fixSums has to run after the other bytes of an image are final.
 */
#include "ImageFixture.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "platform/Clock.h"
#include "registration/TourokuClass.h"

#include <QFile>

#include <gtest/gtest.h>

// The temporary folder is a member and exists before this body runs. The globals are reset first,
// because freshWork then sets one of them, gsWorkDatPath.
ImageFixture::ImageFixture()
{
    resetGlobals();
    platform::setClock([] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); });
    freshWork();
}

// The clock is shared by the whole process, so it is put back for tests that do not use this
// fixture.
ImageFixture::~ImageFixture() { platform::setClock({}); }

void ImageFixture::freshWork()
{
    const bool made = gfnfCreateWorkDB();
    EXPECT_TRUE(made);
    gsWorkDatPath = workPath();
}

std::unique_ptr<platform::Database> ImageFixture::open() const
{
    // The caller owns the connection. The helpers below keep it for one statement only, so none
    // stays open between calls.
    auto db = platform::Database::open(workPath(), gfnsDbPassword());
    EXPECT_TRUE(db);
    return db;
}

void ImageFixture::exec(const QString &sql, const QVariantList &params) const
{
    auto db = open();
    EXPECT_TRUE(db->execute(sql, params)) << sql.toStdString() << " " << db->lastError().toStdString();
}

// The opened database is a temporary that lives until scalar has returned its value.
QVariant ImageFixture::value(const QString &sql, const QVariantList &params) const { return open()->scalar(sql, params); }

QVector<QVariantList> ImageFixture::rows(const QString &sql, const QVariantList &params) const
{
    bool ok = false;
    auto r = open()->query(sql, params, &ok);
    EXPECT_TRUE(ok) << sql.toStdString();
    return r;
}

registration::ImageBytes ImageFixture::pack() const
{
    TourokuClass t(workPath());
    auto image = t.packImage(QStringLiteral("RUD"), QStringLiteral("test.ivd"), QString());
    EXPECT_TRUE(image.ok()) << image.error().detail.toStdString();
    // After a failure the test goes on, so it gets zeros at the full image size and later reads by
    // offset stay in range.
    return image.ok() ? image.value() : registration::ImageBytes(registration::kImageSize, 0);
}

// Blocks count from 1, so block 2 covers offsets 16384 to 32765. Its last two bytes hold the sum
// and are left out. The total cannot overflow: a block full of 0xFF gives 16382 × 255 = 4177410,
// which reduces to 48642, or 0xBE02.
quint16 ImageFixture::sumOf(const registration::ImageBytes &image, int block)
{
    // The low 16 bits of the sum of the block's bytes 0-16381.
    unsigned sum = 0;
    for (int i = 0; i < 16382; ++i)
        sum += image[std::size_t((block - 1) * 16384 + i)];
    return quint16(sum % 65536);
}

void ImageFixture::fixSums(registration::ImageBytes &image)
{
    for (int block = 1; block <= 4; ++block) {
        const quint16 sum = sumOf(image, block);
        // The low byte comes first, so 0xBE02 is stored as 02 BE. These two bytes are not part of
        // the sum, and running this again changes nothing.
        image[block * registration::kBlockSize - 2] = std::uint8_t(sum & 0xFF);
        image[block * registration::kBlockSize - 1] = std::uint8_t(sum >> 8);
    }
}

QByteArray ImageFixture::readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

registration::ImageBytes ImageFixture::blankImage()
{
    registration::ImageBytes image(registration::kImageSize, 0xFF);
    // Both ends of each range are included, hence the + 1 in the fill below: 0x170E to 0x1721 is
    // 20 bytes, and a pair with equal ends clears a single byte.
    const std::pair<int, int> zeros[] = {{0x170E, 0x1721}, {0x189E, 0x1951}, {0x19D4, 0x19D4},
                                         {0x19D6, 0x19D6}, {0x1AC8, 0x1AC9}, {0x207C, 0x262D}};
    for (const auto &[from, to] : zeros)
        std::fill(image.begin() + from, image.begin() + to + 1, 0x00);
    for (int block = 1; block <= 4; ++block) {
        // The block number becomes one digit, '3' for block 3, which makes a header of 15 bytes at
        // the start of each block.
        const QByteArray header = QByteArray("RUD-9286DAT") + char('0' + block) + "100";
        std::copy(header.begin(), header.end(), image.begin() + (block - 1) * registration::kBlockSize);
    }
    return image;
}

// Needs a fresh database: many statements update rows that the template already holds, and the
// inserts expect their numbers to be free. The order matters, because later updates overwrite
// parts of earlier ones.
void ImageFixture::fillEveryKind(platform::Database &db)
{
    // A failed statement is reported with its SQL, and the ones after it still run.
    auto run = [&](const QString &sql, const QVariantList &params = {}) {
        EXPECT_TRUE(db.execute(sql, params)) << sql.toStdString() << " " << db.lastError().toStdString();
    };
    db.beginTransaction();
    const int types[] = {0, 1, 2, 4};
    // Line types rotate with n % 4, so destinations 1 to 4 get 1, 2, 4 and 0. Every tenth name is
    // empty. Numbers are padded to ten digits, 0300007919 for n = 1, except that destination 50
    // gets one with P, * and #.
    for (int n = 1; n <= 100; ++n)
        run(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (?, ?, ?, ?, ?)"),
            {n, n % 10 == 0 ? QStringLiteral("") : QStringLiteral("転送先%1").arg(n),
             n == 50 ? QStringLiteral("P12*#0") : QStringLiteral("03%1").arg(n * 7919, 8, 10, QLatin1Char('0')), types[n % 4], n * 3});
    // Selection: every pattern in use; destinations 2 and 3 only where the call goes on.
    run(QStringLiteral("UPDATE tblTransInfo SET fldTransNo1 = (fldGroupNo * 7 + fldStepNo) % 101, "
                       "fldTransNo2 = CASE WHEN fldStepNo % 3 = 0 THEN 255 ELSE (fldGroupNo + fldStepNo * 3) % 100 + 1 END, "
                       "fldTransNo3 = CASE WHEN fldStepNo % 3 = 0 THEN 255 ELSE (fldGroupNo * 5 + fldStepNo) % 100 + 1 END, "
                       "fldCall1To2 = CASE WHEN fldStepNo % 3 = 0 THEN 0 ELSE -1 END, fldCall2To3 = -(fldStepNo % 2), "
                       "fldCallCh = fldStepNo % 12, fldArrivalCh = (fldStepNo + fldGroupNo) % 12, fldUse = -1, "
                       "fldSelectNo = CASE WHEN fldStepNo = 10 THEN '' WHEN fldGroupNo % 2 = 0 THEN CAST(fldStepNo AS TEXT) "
                       "ELSE '#' || CAST(fldStepNo AS TEXT) END, fldTransCut = CASE WHEN fldStepNo = 10 AND fldGroupNo % 4 = 0 THEN -1 ELSE 0 END "
                       "WHERE fldGroupNo BETWEEN 1 AND 20"));
    // Group 21 lies outside the range 1 to 20 updated above, so only its first destination changes
    // here.
    run(QStringLiteral("UPDATE tblTransInfo SET fldTransNo1 = 7 WHERE fldGroupNo = 21"));
    run(QStringLiteral("UPDATE tblAnsTrans SET fldUse = -1, fldGroupName = '選択パターン' || fldGroupNo"));
    // Tree 1: boxes 1-4 three levels with mixed second-level modes, 5-6 selection, 7 direct, 8 guidance.
    run(QStringLiteral("UPDATE tblTree SET fldMode = 4, fldUse = -1, fldGroupName = 'ツリー' || fldTreeNo WHERE fldGroupNo = 0 AND fldTreeNo IN (1, 2)"));
    run(QStringLiteral("UPDATE tblTree SET fldMode = CASE WHEN fldGroupNo <= 4 THEN 4 WHEN fldGroupNo <= 6 THEN 1 WHEN fldGroupNo = 7 THEN 3 "
                       "WHEN fldGroupNo = 8 THEN 2 ELSE 255 END WHERE fldTreeNo = 1 AND fldGroupNo BETWEEN 1 AND 9 AND fldPatternNo = 0 AND fldStepNo = 0"));
    // Patterns 1, 2 and 3 get modes 1, 2 and 3, pattern 4 gets 255, and the cycle starts again at
    // 5.
    run(QStringLiteral("UPDATE tblTree SET fldMode = CASE fldPatternNo % 4 WHEN 0 THEN 255 ELSE fldPatternNo % 4 END "
                       "WHERE fldTreeNo = 1 AND fldGroupNo <= 4 AND fldPatternNo BETWEEN 1 AND 9 AND fldStepNo = 0"));
    run(QStringLiteral("UPDATE tblTree SET fldMode = 4 WHERE fldTreeNo = 2 AND fldGroupNo BETWEEN 1 AND 9 AND fldPatternNo = 0 AND fldStepNo = 0"));
    run(QStringLiteral("UPDATE tblTree SET fldMode = 1 WHERE fldTreeNo = 2 AND fldGroupNo BETWEEN 1 AND 9 AND fldPatternNo BETWEEN 1 AND 9 AND fldStepNo = 0"));
    // Shared by both tree tables. The % 100 + 1 keeps the second and third destinations within 1
    // to 100, the numbers inserted above; group 3, step 2 gives 29 + 1 = 30. Step 4 is the case
    // without further destinations.
    const QString choice = QStringLiteral(
        "SET fldUse = -(fldStepNo % 2), fldTransNo1 = fldStepNo * 11 % 101, "
        "fldTransNo2 = CASE WHEN fldStepNo = 4 THEN 255 ELSE (fldGroupNo * 9 + fldStepNo) % 100 + 1 END, "
        "fldTransNo3 = CASE WHEN fldStepNo = 4 THEN 255 ELSE (fldGroupNo + fldStepNo * 13) % 100 + 1 END, "
        "fldCall1To2 = CASE WHEN fldStepNo = 4 THEN 0 ELSE -1 END, fldCall2To3 = -(fldGroupNo % 2), "
        "fldCallCh = (fldGroupNo + fldStepNo) % 12, fldArrivalCh = fldStepNo % 12");
    run(QStringLiteral("UPDATE tblTree ") + choice + QStringLiteral(" WHERE fldStepNo BETWEEN 1 AND 9"));
    run(QStringLiteral("UPDATE tblTree2F ") + choice);
    // This and the next update must follow the one for steps 1 to 9, which has no group condition
    // and could overwrite them.
    run(QStringLiteral("UPDATE tblTree SET fldUse = -1, fldTransCut = 0, fldTransNo1 = 12, fldTransNo2 = 13, fldTransNo3 = 255, fldCall1To2 = -1, "
                       "fldCall2To3 = 0, fldCallCh = 3, fldArrivalCh = 5 WHERE fldGroupNo = 11 AND fldTreeNo = 1"));
    run(QStringLiteral("UPDATE tblTree SET fldTransNo1 = 9 WHERE fldGroupNo = 10"));
    // Direct, hold and answer-only.
    run(QStringLiteral("UPDATE tblDirect SET fldTransNo = 21, fldTransUse = -1 WHERE fldItemNo = 4"));
    run(QStringLiteral("UPDATE tblDirect SET fldTransNo = 22, fldTransUse = -1 WHERE fldItemNo = 5"));
    run(QStringLiteral("UPDATE tblDirect SET fldTransNo = 23, fldTransUse = 0 WHERE fldItemNo = 6"));
    run(QStringLiteral("UPDATE tblDirect SET fldCallCh = 217 WHERE fldItemNo IN (7, 9)"));
    run(QStringLiteral("UPDATE tblDirect SET fldArrivalCh = 228 WHERE fldItemNo IN (8, 10)"));
    run(QStringLiteral("UPDATE tblDirect SET fldTransExist = -1 WHERE fldItemNo = 11"));
    // The offsets 30 here and 40 below tell the tables apart in the image: item 2 gets 32 in this
    // one and 42 in tblOutou.
    run(QStringLiteral("UPDATE tblCS SET fldTransNo = 30 + fldItemNo, fldTransUse = -1"));
    run(QStringLiteral("UPDATE tblOutou SET fldTransNo = 40 + fldItemNo, fldTransUse = -1"));
    run(QStringLiteral("UPDATE tblTensouSetting SET fldValue = 1 WHERE fldItemNo IN (110, 209, 312, 102, 302)"));
    run(QStringLiteral("UPDATE tblTensouSetting SET fldValue = 2 WHERE fldItemNo IN (2, 111)"));
    run(QStringLiteral("UPDATE tblModeUse SET fldSentakuUse = 1, fldTreeUse = 1, fldDirectUse = 1, fldCSUse = 1, fldOutouUse = 1, fldTimerUse = 1"));
    // The comparison yields 1 or 0 and the minus makes it -1 or 0, so every third message is
    // marked unused.
    run(QStringLiteral("UPDATE tblMessage SET fldComment = 'メッセージ' || fldCh, fldUse = -(fldCh % 3 <> 0) WHERE fldCh <= 252"));
    run(QStringLiteral("UPDATE tblSetting SET fldData = '0311112222', fldTransName1 = 'ボイスワープ' WHERE fldSetType = 1 AND fldSetNo = 3"));
    run(QStringLiteral("UPDATE tblSetting SET fldTEL1 = '0312', fldTEL2 = '0313', fldTEL3 = '', fldTransName1 = '待機1', fldTransName2 = '待機2', "
                       "fldCall1To2 = -1 WHERE fldOrder = 540"));
    // Day patterns: 30 patterns with steps, every weekday and the holidays in use, specific days.
    for (int p = 1; p <= 30; ++p) {
        // Patterns have 6 to 10 steps. The hours rise by two and reach 19 at most, so no two steps
        // of a pattern share a time.
        for (int k = 0; k < 6 + p % 5; ++k) {
            // The index (k + p) % 8 starts each pattern at another mode: pattern 3 begins with
            // entry 3, which is 48.
            const int modes[] = {0, 1 + p % 20, 32, 48, 49, 176, 192 + p % 10, 64 + p};
            run(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode, fldMessage) VALUES (?, ?, ?, ?, 0)"),
                {p, k * 2 + (p % 2), (p * 7 + k * 11) % 60, modes[(k + p) % 8]});
        }
    }
    run(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = 8, fldMonday = 8 WHERE fldDay = 0"));
    run(QStringLiteral("UPDATE tblDayPattern SET fldComment = '特定日' || fldNo WHERE fldNo >= 9"));
    // The days stop at 22, so each date exists in any month. The patterns run from 9 to 30, all of
    // which have steps; d = 22 gives 22 November 2026 with pattern 30.
    for (int d = 1; d <= 22; ++d)
        run(QStringLiteral("INSERT INTO tblYear (fldType, fldYear, fldMonth, fldDay, fldPattern, fldComment) VALUES (1, ?, ?, ?, ?, '')"),
            {2024 + d % 5, 1 + d % 12, d, 8 + d});
    // Only after this can connections opened later, such as those of value and rows, read the
    // filled tables.
    db.commit();
}
