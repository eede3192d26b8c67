// The call-flow display refresh, which runs on every return to the page: open the working
// database, read it, work out every box and show it, on a working database with everything in use.

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "editors/flow/FlowDisplay.h"
#include "editors/flow/FlowPage.h"
#include "platform/AppPath.h"
#include "platform/Database.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Folder {
    QTemporaryDir dir;
    Folder()
    {
        for (const char *name : {"Regist.dat", "PCSetting.ini"})
            QFile::copy(QStringLiteral(RUD_APP_DIR "/") + QLatin1String(name), dir.filePath(QLatin1String(name)));
        QDir(dir.path()).mkpath(QStringLiteral("Work"));
        platform::setAppPath(dir.path());
        gfnfCreateWorkDB();
        gsWorkDatPath = dir.filePath(QStringLiteral("Work.dat"));
        fill();
    }
    ~Folder() { platform::setAppPath(QString()); }

    // Every channel in use with a comment, every selection entry and tree choice with guidance,
    // every tree box a menu of selection boxes, the direct destination set.
    void fill()
    {
        DbHandle db;
        gsbOpenDB(db, gsWorkDatPath);
        db->beginTransaction();
        db->execute(QStringLiteral("UPDATE tblMessage SET fldUse = -1, fldComment = 'コメント' || fldCh"));
        db->execute(QStringLiteral("UPDATE tblTransInfo SET fldCallCh = 1 + rowid % 11, fldArrivalCh = 1 + rowid % 11, fldUse = -1"));
        db->execute(QStringLiteral("UPDATE tblTree SET fldMode = 4 WHERE fldPatternNo = 0 AND fldStepNo = 0 AND fldGroupNo BETWEEN 1 AND 9"));
        db->execute(QStringLiteral("UPDATE tblTree SET fldMode = 1 WHERE fldPatternNo <> 0 AND fldStepNo = 0"));
        db->execute(QStringLiteral("UPDATE tblTree SET fldCallCh = 1 + rowid % 11, fldArrivalCh = 1 + rowid % 11 WHERE fldStepNo BETWEEN 1 AND 10"));
        db->execute(QStringLiteral("UPDATE tblTree2F SET fldCallCh = 1 + rowid % 11, fldArrivalCh = 1 + rowid % 11"));
        db->execute(QStringLiteral("UPDATE tblDirect SET fldTransNo = 0 WHERE fldItemNo = 4"));
        db->execute(QStringLiteral("UPDATE tblTensouSetting SET fldValue = 1 WHERE fldItemNo IN (110, 312, 209, 401, 412)"));
        db->commit();
        gsbCloseDB(db);
    }
};

// msbShowFlow of one page.
void BM_ShowFlow(benchmark::State &state)
{
    const int page = int(state.range(0));
    Folder f;
    flow::FlowPage widget(page, nullptr);
    for (auto _ : state) {
        DbHandle db;
        gsbOpenDB(db, gsWorkDatPath);
        const flow::FlowData data = flow::readFlowData(*db, page);
        gsbCloseDB(db);
        widget.apply(flow::computeFlowDisplay(page, data));
    }
}
BENCHMARK(BM_ShowFlow)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
