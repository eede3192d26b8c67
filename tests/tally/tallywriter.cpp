// One tally run in a process of its own, as either program makes it: the books of one raw
// collection, from Work (the configuration program) or Work/Auto (the collector).
//
//   tallywriter APP SAVE NAME [auto|fromauto] [name=DEVICE] [pause=STEP[:N]] [kill=STEP[:N]] [answer=yes|no]
//               [change=BOOK]
//
// auto: the collector's run; fromauto: the configuration program's run on a raw file the
// collector left in Work/Auto.
//
// STEP is a step of the run (busy, opened, replaced, flagged, todat, copied, named, indat) or
// "rename" (the saved file complete, before it takes the book's name); N counts its times, from 1.
// At pause the process says "paused STEP" and goes on after a line on its input; at kill it is
// killed (SIGKILL). It says "waiting" when another program has the books, each box's text as
// "box TEXT", each book it left undecided as "undecided NAME BOOK", what a file of DAT made it do
// as "notice TEXT" (the collector's log line), and "result 1" or "result 0" at the end. A box is answered with its default button, or with yes or no where it offers them.
// change: while the first box is open, BOOK is saved again by another program (the same bytes
// written to a new file that takes its name).
#include <QCoreApplication>
#include <QFile>
#include <QMap>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/AppPath.h"
#include "platform/MsgBox.h"
#include "platform/workbook/Workbook.h"
#include "tally/TotalClass.h"

using tally::TotalClass;

namespace {

void say(const QString &line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

struct Stop {
    QString step;
    int times = 0;  // 0: none
    int seen = 0;
    bool at(const QString &name)
    {
        return times > 0 && name == step && ++seen == times;
    }
};

Stop parseStop(const QString &value)
{
    const QStringList parts = value.split(u':');
    return {parts.value(0), parts.size() > 1 ? parts[1].toInt() : 1, 0};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    platform::setAppPath(args[1]);
    QString save = args[2];
    const QString name = args[3];
    bool isAuto = false, fromAuto = false;
    QString device;
    static Stop pause, kill;
    static int answer = 0;
    static QString change;
    for (const QString &a : args.mid(4)) {
        if (a == u"auto")
            isAuto = true;
        else if (a == u"fromauto")
            fromAuto = true;
        else if (a.startsWith(u"name="))
            device = a.mid(5);
        else if (a.startsWith(u"pause="))
            pause = parseStop(a.mid(6));
        else if (a.startsWith(u"kill="))
            kill = parseStop(a.mid(5));
        else if (a == u"answer=yes")
            answer = platform::msgbox::IdYes;
        else if (a == u"answer=no")
            answer = platform::msgbox::IdNo;
        else if (a.startsWith(u"change="))
            change = a.mid(7);
    }
    platform::msgbox::setHandler([](const platform::msgbox::Request &r) {
        say(QStringLiteral("box ") + QString(r.text).replace(u'\n', u' ').replace(u'\r', u' '));
        if (!change.isEmpty()) {
            QFile in(change), out(change + QStringLiteral(".changed"));
            const bool done = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) && out.write(in.readAll()) >= 0 && out.flush()
                              && QFile::remove(change) && out.rename(change);
            say(done ? QStringLiteral("changed") : QStringLiteral("not changed"));
            change.clear();
        }
        const int buttons = r.style & 7;
        const bool yesNo = buttons == platform::msgbox::YesNoCancel || buttons == platform::msgbox::YesNo;
        return answer && yesNo ? answer : platform::msgbox::defaultAnswer(r.style);
    });
    const auto reached = [](const QString &step) {
        if (step == u"busy")
            say(QStringLiteral("waiting"));
        if (kill.at(step))
            ::raise(SIGKILL);
        if (pause.at(step)) {
            say(QStringLiteral("paused ") + step);
            std::string line;
            std::getline(std::cin, line);
        }
    };
    static const QMap<TotalClass::RunStep, QString> steps = {
        {TotalClass::RunStep::BooksBusy, QStringLiteral("busy")},       {TotalClass::RunStep::BooksOpened, QStringLiteral("opened")},
        {TotalClass::RunStep::BookReplaced, QStringLiteral("replaced")}, {TotalClass::RunStep::MadeFlagSet, QStringLiteral("flagged")},
        {TotalClass::RunStep::SourceToDat, QStringLiteral("todat")},    {TotalClass::RunStep::SourceInDat, QStringLiteral("indat")},
        {TotalClass::RunStep::SourceCopiedToDat, QStringLiteral("copied")}, {TotalClass::RunStep::SourceNamedInDat, QStringLiteral("named")},
    };
    TotalClass::setStepHook([reached](TotalClass::RunStep step, int, int) { reached(steps.value(step)); });
    platform::Workbook::setBeforeRenameHook([reached](const QString &) {
        reached(QStringLiteral("rename"));
        return true;
    });
    TotalClass total;
    if (fromAuto)
        total.setSourceFolder(QStringLiteral("Work/Auto"));
    if (!device.isEmpty())
        total.setDeviceNameLookup([device](const QString &) { return device; });
    const bool ok = total.MakeTotal(name, save, isAuto, false);
    for (const tally::UndecidedBook &u : total.undecidedBooks())
        say(QStringLiteral("undecided %1 %2").arg(u.source, u.book));
    for (const tally::SourceNotice &n : total.sourceNotices())
        say(QStringLiteral("notice ") + n.logText());
    say(QStringLiteral("result %1").arg(ok ? 1 : 0));
    return 0;
}
