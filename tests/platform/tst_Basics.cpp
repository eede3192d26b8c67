#include "platform/AppPath.h"
#include "platform/Cp932.h"
#include "platform/Fatal.h"
#include "platform/Ini.h"
#include "platform/InstanceLock.h"
#include "platform/MsgBox.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace cp = platform::cp932;

TEST(Cp932, EncodesAndDecodesRawBytes)
{
    struct Case {
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {QStringLiteral("ABC"), QByteArray("ABC")},
        {QStringLiteral("第1転送先"), QByteArray("\x91\xE6" "1" "\x93\x5D\x91\x97\x90\xE6")}, // 第1転送先
        {QStringLiteral("ﾀﾞｲﾔﾙｲﾝ"), QByteArray("\xC0\xDE\xB2\xD4\xD9\xB2\xDD")},               // half-width kana: one byte each
        {QStringLiteral("～"), QByteArray("\x81\x60")},                                         // full-width tilde (CP932 form)
        {QStringLiteral("①"), QByteArray("\x87\x40")},                                          // NEC special character
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cp::encode(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(cp::decode(c.bytes), c.text) << c.text.toStdString();
        EXPECT_EQ(cp::byteLength(c.text), c.bytes.size());
    }
    bool ok = true;
    EXPECT_EQ(cp::encode(QStringLiteral("a😀"), &ok), QByteArray("a?"));
    EXPECT_FALSE(ok);
}

TEST(Cp932, CutNeverSplitsACharacter)
{
    EXPECT_EQ(cp::cut(QStringLiteral("あいう"), 5), QStringLiteral("あい"));
    EXPECT_EQ(cp::cut(QStringLiteral("aあ"), 2), QStringLiteral("a"));
    const QByteArray f = cp::fixed(QStringLiteral("１２３４５６７８９０１"), 20); // 11 full-width digits
    EXPECT_EQ(f.size(), 20);
    EXPECT_EQ(cp::decodeField(f), QStringLiteral("１２３４５６７８９０"));
    EXPECT_EQ(cp::fixed(QStringLiteral("ab"), 4, ' '), QByteArray("ab  "));
}

// A byte that cannot start or end a pair becomes one U+FFFD; an ASCII byte after a lead byte is
// never eaten with it.
TEST(Cp932, InvalidBytesNeverSwallowAnAsciiByte)
{
    struct Case {
        QByteArray bytes;
        QString text;
    };
    const QChar bad(0xFFFD);
    const Case cases[] = {
        {QByteArray("\x81\x20\x42"), QString(bad) + QStringLiteral(" B")}, // lead, space, B
        {QByteArray("\x81\x0A"), QString(bad) + QLatin1Char('\n')},         // lead, line feed
        {QByteArray("A\x81"), QStringLiteral("A") + bad},                    // lead at the end
        {QByteArray("\x85\x40x"), QString(bad) + QStringLiteral("@x")},      // unassigned row 85, trail '@'
        {QByteArray("\xA0\x41"), QString(bad) + QStringLiteral("A")},        // 0xA0 is no character
        {QByteArray("\x81\xFD\x41"), QString(bad) + QStringLiteral("A")},   // lead with a non-trail byte
        {QByteArray("\x82\xA0\x20"), QStringLiteral("\u3042 ")},           // あ then a space: valid pair
    };
    for (const Case &c : cases)
        EXPECT_EQ(cp::decode(c.bytes), c.text) << c.bytes.toHex().toStdString();
}

// A name the reader would not find again is refused: the write would look done and read back
// as missing (or land under another name).
TEST(Ini, NamesThatCannotReadBackAreRefused)
{
    QTemporaryDir dir;
    const QString f = dir.path() + QStringLiteral("/PCSetting.ini");
    ASSERT_TRUE(platform::ini::write(f, "Setting", "Port", "1"));
    const struct {
        QString section, key;
    } refused[] = {{QStringLiteral(" Setting"), QStringLiteral("Port")}, {QStringLiteral("Setting"), QStringLiteral("\tPort")},
                   {QStringLiteral("Set]ting"), QStringLiteral("Port")}, {QStringLiteral("Setting"), QStringLiteral("Po=rt")},
                   {QStringLiteral("Setting"), QStringLiteral(";Port")}, {QStringLiteral("Setting"), QStringLiteral("[Port]")},
                   {QStringLiteral("Setting"), QStringLiteral("Po") + QChar(0) + QStringLiteral("rt")}, {QString(), QStringLiteral("Port")},
                   {QStringLiteral("Setting"), QStringLiteral("Po\nrt")}};
    for (const auto &r : refused) {
        EXPECT_FALSE(platform::ini::write(f, r.section, r.key, "2")) << r.section.toStdString() << "/" << r.key.toStdString();
        EXPECT_EQ(platform::ini::read(f, "Setting", "Port", ""), QStringLiteral("1"));
    }
}

TEST(Ini, SemanticsOfThePrivateProfileRoutines)
{
    QTemporaryDir dir;
    const QString f = dir.path() + QStringLiteral("/PCSetting.ini");
    EXPECT_EQ(platform::ini::read(f, "Auto", "AfterEnd", "0"), QStringLiteral("0")); // no file
    ASSERT_TRUE(platform::ini::write(f, "Auto", "AfterEnd", ""));
    EXPECT_TRUE(QString::fromUtf8([&] { QFile x(f); x.open(QIODevice::ReadOnly); return x.readAll(); }()).contains("AfterEnd=\n"));
    EXPECT_EQ(platform::ini::read(f, "auto", "afterend", "0"), QString()); // empty, not the default
    ASSERT_TRUE(platform::ini::write(f, "IVDFolder", "Path", QStringLiteral("/home/利用者/データ")));
    EXPECT_EQ(platform::ini::read(f, "IVDFOLDER", "path", ""), QStringLiteral("/home/利用者/データ"));
    ASSERT_TRUE(platform::ini::write(f, "Auto", "State", "2"));
    ASSERT_TRUE(platform::ini::write(f, "Auto", "AfterEnd", "1"));
    EXPECT_EQ(platform::ini::read(f, "Auto", "AfterEnd", "0"), QStringLiteral("1"));
    EXPECT_EQ(platform::ini::read(f, "Auto", "State", "1"), QStringLiteral("2"));
    EXPECT_EQ(platform::ini::read(f, "Auto", "Missing", "dflt"), QStringLiteral("dflt"));
    ASSERT_TRUE(platform::ini::write(f, "Long", "V", QString(300, QLatin1Char('x'))));
    EXPECT_EQ(platform::ini::read(f, "Long", "V", "").size(), 254);
    EXPECT_FALSE(platform::ini::write(f, "Auto", "Evil", "a\n[Other]"));
    // A file without the UTF-8 mark is code page 932.
    const QString cp932File = dir.path() + QStringLiteral("/IVRList.ini");
    QFile l(cp932File);
    ASSERT_TRUE(l.open(QIODevice::WriteOnly));
    l.write("[IVRName]\r\nIVR1=" + cp::encode(QStringLiteral("本社装置")) + "\r\n");
    l.close();
    EXPECT_EQ(platform::ini::read(cp932File, "IVRName", "IVR1", ""), QStringLiteral("本社装置"));
    // Half-width katakana in code page 932 can also be valid UTF-8 ("ﾃｽ" is C3 BD): still code page 932.
    ASSERT_EQ(cp::encode(QStringLiteral("ﾃｽ")), QByteArray("\xC3\xBD"));
    ASSERT_TRUE(l.open(QIODevice::WriteOnly | QIODevice::Truncate));
    l.write("[IVRName]\r\nIVR2=" + cp::encode(QStringLiteral("ﾃｽ")) + "\r\n");
    l.close();
    EXPECT_EQ(platform::ini::read(cp932File, "IVRName", "IVR2", ""), QStringLiteral("ﾃｽ"));
    // A file we write carries the UTF-8 mark, and keeps it when written again.
    ASSERT_TRUE(platform::ini::write(cp932File, "IVRName", "IVR3", QStringLiteral("ﾃｽ")));
    QFile back(cp932File);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    const QByteArray bytes = back.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(bytes.count("\xEF\xBB\xBF"), 1);
    EXPECT_EQ(platform::ini::read(cp932File, "IVRName", "IVR2", ""), QStringLiteral("ﾃｽ"));
    EXPECT_EQ(platform::ini::read(cp932File, "IVRName", "IVR3", ""), QStringLiteral("ﾃｽ"));
}

TEST(Ini, SectionsReadOnceAnswerAsReadDoes)
{
    QTemporaryDir dir;
    const QString f = dir.path() + QStringLiteral("/IVRList.ini");
    QFile out(f);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    QByteArray text = "Loose=before any section\r\n"
                      "[IVRNo]\r\n"
                      "; IVR1=comment\r\n"
                      "IVR1 = 001 \r\n"
                      "ivr1=002\r\n"
                      "IVR2=\"  quoted  \"\r\n"
                      "IVR3='x'\r\n"
                      "IVR4=\r\n";
    text += QByteArray("IVR5=ab\0cd\r\n", 12);
    text += "[IVRName]\r\nIVR1=" + cp::encode(QStringLiteral("本社装置")) + "\r\n";
    text += "IVR2=" + cp::encode(QString(130, QChar(0x3042))) + "\r\n";
    text += "[ivrno]\r\nIVR9=later section of the same name\r\n";
    out.write(text);
    out.close();

    struct Case {
        const char *section, *key;
        QString def, expected;
    };
    const Case cases[] = {
        {"IVRNo", "IVR1", {}, QStringLiteral("001")},           // first key wins, trimmed
        {"ivrno", "Ivr1", {}, QStringLiteral("001")},           // names without case
        {"IVRNo", "IVR2", {}, QStringLiteral("  quoted  ")},    // quotes removed, inside kept
        {"IVRNo", "IVR3", {}, QStringLiteral("x")},
        {"IVRNo", "IVR4", QStringLiteral("dflt"), QString()},                   // empty, not the default
        {"IVRNo", "IVR5", {}, QStringLiteral("ab")},            // cut at a NUL
        {"IVRNo", "IVR9", QStringLiteral("none"), QStringLiteral("none")},      // only the first section of a name
        {"IVRNo", "Loose", QStringLiteral("none"), QStringLiteral("none")},     // keys before any section
        {"IVRName", "IVR1", {}, QStringLiteral("本社装置")},    // code page 932 file
        {"IVRName", "IVR2", {}, QString(127, QChar(0x3042))},   // 254 bytes, whole characters
        {"Missing", "IVR1", QStringLiteral("dflt"), QStringLiteral("dflt")},
        {"IVRNo", "Missing", QString(300, QLatin1Char('d')), QString(254, QLatin1Char('d'))}, // defaults are cut too
    };
    const platform::ini::Sections sections(f);
    EXPECT_TRUE(sections.exists());
    for (const Case &c : cases) {
        EXPECT_EQ(sections.value(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
        EXPECT_EQ(platform::ini::read(f, c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
    }

    // The values stay those of the file as loaded.
    ASSERT_TRUE(platform::ini::write(f, "IVRNo", "IVR1", "099"));
    EXPECT_EQ(sections.value("IVRNo", "IVR1", ""), QStringLiteral("001"));
    EXPECT_EQ(platform::ini::Sections(f).value("IVRNo", "IVR1", ""), QStringLiteral("099"));

    const platform::ini::Sections none(dir.path() + QStringLiteral("/none.ini"));
    EXPECT_FALSE(none.exists());
    EXPECT_EQ(none.value("IVRNo", "IVR1", "dflt"), QStringLiteral("dflt"));
}

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstLetsGo)
{
    testsupport::TempAppDir app(false);
    bool held = false;
    auto first = platform::InstanceLock::acquire(QStringLiteral("RUD-9286PC"), &held);
    ASSERT_TRUE(first);
    EXPECT_TRUE(platform::InstanceLock::isHeld(QStringLiteral("RUD-9286PC")));
    EXPECT_FALSE(platform::InstanceLock::acquire(QStringLiteral("RUD-9286PC"), &held));
    EXPECT_TRUE(held);
    first.reset();
    EXPECT_FALSE(platform::InstanceLock::isHeld(QStringLiteral("RUD-9286PC")));
    // The name does not depend on the program folder: a copy in another folder meets the same lock.
    auto again = platform::InstanceLock::acquire(QStringLiteral("RUD-9286PC"));
    ASSERT_TRUE(again);
    testsupport::TempAppDir other(false);
    EXPECT_TRUE(platform::InstanceLock::isHeld(QStringLiteral("RUD-9286PC")));
    // A very long name still makes a lock of its own.
    const QString longName = QString(300, QChar(0x3042));
    auto longLock = platform::InstanceLock::acquire(longName);
    ASSERT_TRUE(longLock);
    EXPECT_TRUE(platform::InstanceLock::isHeld(longName));
    EXPECT_FALSE(platform::InstanceLock::isHeld(longName + QStringLiteral("x")));
}

TEST(MsgBox, ResponderAnswersInTurnAndDefaultsFollowTheStyle)
{
    using namespace platform::msgbox;
    EXPECT_EQ(defaultAnswer(0), IdOk);
    EXPECT_EQ(defaultAnswer(52), IdYes);   // yes/no, exclamation
    EXPECT_EQ(defaultAnswer(308), IdNo);   // yes/no, default button 2
    EXPECT_EQ(defaultAnswer(49), IdOk);
    testsupport::MsgBoxResponder r;
    r.answer(IdNo);
    EXPECT_EQ(show("q", 52, "c"), IdNo);
    EXPECT_EQ(show("w", 4144, "c"), IdOk);
    ASSERT_EQ(r.asked().size(), 2);
    EXPECT_EQ(r.asked().at(1).style, 4144);
}

TEST(Fatal, CatcherTurnsTheExitIntoAnException)
{
    testsupport::FatalCatcher c;
    EXPECT_THROW(platform::fatalExit(3), platform::FatalExitCalled);
}
