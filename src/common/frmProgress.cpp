/*
 * Shows the progress of card, LAN and tally operations in one window that is reused while it is
 * loaded. The table kModes says what is visible in a mode, and msbApplyMode lays the window out
 * from it. A 30 ms timer notices a changed DisplayProgressMode and polls ZKA or LAN for numbers,
 * while the tally builder pushes its own through CTotal_StatusChange. installProgressWindow
 * registers the functions that create, refill and close the window held in g_window.
 */
#include "common/frmProgress.h"

#include "common/Widgets.h"
#include "platform/QtMessageBoxes.h"
#include "platform/WindowOwner.h"
#include "platform/TitleBar.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

using platform::setTwipsGeometry;
using platform::twips;

namespace {

// Unchanged leaves a control as the previous mode left it, so the look of such a mode depends on
// the one shown before it.
enum class Vis { Unchanged, Shown, Hidden };
enum class Line { Status, Big };
// The two Bottom values are worked out from where the cancel button or the warning ends up, so
// they can only be resolved after those have been placed.
enum class Height { Unchanged, Fixed1200, CancelBottom, CautionBottom };

// The layout of one mode. A null text is allowed for Status rows only: msbApplyMode and msbAnimate
// read the text of a Big row without checking it.
struct ModeRow {
    int mode;
    Line line;
    const char *text; // the stem of an animated big line; null: the tally handler writes the status line
    Vis bar;
    Vis counter;
    Vis caution;
    Vis cancel;
    // True moves the cancel button down to 1200 twips, or further if the warning above it needs
    // the room; false leaves it where it is.
    bool cancelTo1200;
    Height height;
    const char *note = nullptr;  // a status line shown above the big line
};

// A mode without a row, such as 0 or 10, leaves the window as it stands. The modes animated in
// tmrStatusWatch_Timer must have a row here, since their lookup is dereferenced directly.
const ModeRow kModes[] = {
    {1, Line::Big, "　　カード情報を取得しています", Vis::Hidden, Vis::Hidden, Vis::Hidden, Vis::Hidden, false, Height::Fixed1200},
    {2, Line::Status, "カードに書き込み中です", Vis::Shown, Vis::Unchanged, Vis::Shown, Vis::Unchanged, false, Height::Fixed1200},
    {3, Line::Status, "カードから読み込み中です", Vis::Shown, Vis::Unchanged, Vis::Unchanged, Vis::Unchanged, false, Height::Fixed1200},
    {4, Line::Status, "カードから集計データを読み込み中です", Vis::Shown, Vis::Shown, Vis::Shown, Vis::Shown, true, Height::CancelBottom},
    {5, Line::Status, "カードを消去中です", Vis::Shown, Vis::Unchanged, Vis::Shown, Vis::Unchanged, false, Height::Fixed1200},
    {6, Line::Status, "カードを消去中です", Vis::Shown, Vis::Shown, Vis::Shown, Vis::Hidden, true, Height::CautionBottom},
    {7, Line::Status, "カードから読み込み中です", Vis::Shown, Vis::Shown, Vis::Unchanged, Vis::Shown, false, Height::Fixed1200},
    {8, Line::Status, "カードに書き込み中です", Vis::Shown, Vis::Shown, Vis::Shown, Vis::Shown, true, Height::CancelBottom},
    {9, Line::Status, "カードをフォーマット中です", Vis::Shown, Vis::Unchanged, Vis::Shown, Vis::Hidden, false, Height::Unchanged},
    {11, Line::Big, "　　　接続を開始しています", Vis::Hidden, Vis::Hidden, Vis::Unchanged, Vis::Hidden, false, Height::Unchanged},
    {12, Line::Status, "登録データを送信しています", Vis::Shown, Vis::Hidden, Vis::Unchanged, Vis::Hidden, false, Height::Unchanged},
    {13, Line::Status, "登録データを受信しています", Vis::Shown, Vis::Hidden, Vis::Unchanged, Vis::Hidden, false, Height::Unchanged},
    {14, Line::Status, "集計データを取得しています", Vis::Shown, Vis::Shown, Vis::Unchanged, Vis::Shown, false, Height::Unchanged},
    {15, Line::Status, "臨時集計データを取得しています", Vis::Shown, Vis::Unchanged, Vis::Unchanged, Vis::Hidden, false, Height::Unchanged},
    {16, Line::Status, "プログラムデータを送信しています", Vis::Shown, Vis::Hidden, Vis::Unchanged, Vis::Hidden, false, Height::Unchanged},
    {19, Line::Big, "　装置情報を読み込み中です", Vis::Hidden, Vis::Hidden, Vis::Unchanged, Vis::Hidden, false, Height::Unchanged},
    {20, Line::Status, nullptr, Vis::Shown, Vis::Hidden, Vis::Unchanged, Vis::Hidden, false, Height::Unchanged},
    {21, Line::Big, "　集計ファイルの作成を開始します", Vis::Hidden, Vis::Hidden, Vis::Unchanged, Vis::Hidden, false, Height::Unchanged},
    {22, Line::Big, "　メッセージを検索しています", Vis::Hidden, Vis::Hidden, Vis::Unchanged, Vis::Hidden, false, Height::Unchanged},
    // The tally builder waits while another program writes the device's books: no cancel here,
    // the run goes on when they are free.
    {23, Line::Big, "　終了を待っています", Vis::Hidden, Vis::Hidden, Vis::Unchanged, Vis::Hidden, false, Height::Unchanged,
     "他のプログラムが集計ファイルを作成中です。"},
};

const ModeRow *modeRow(int mode)
{
    for (const ModeRow &r : kModes)
        if (r.mode == mode)
            return &r;
    return nullptr;
}

void apply(QWidget *w, Vis v)
{
    if (v != Vis::Unchanged)
        w->setVisible(v == Vis::Shown);
}

// All four endings are three characters long, which lets msbAnimate recognise the current one by
// the last three characters of the label.
const char *const kEndings[] = {"   ", ".  ", ".. ", "..."};

// A QPointer, so it turns null by itself if the window is destroyed by some other route than the
// close handler.
QPointer<frmProgress> g_window;

// A label that sizes itself to its text, keeping its left edge (or its right edge when right-aligned).
void autoSize(QLabel *l)
{
    // QRect::right() is the last column inside the rectangle, hence the + 1 below. A right-aligned
    // label at x 100 and 20 wide has right() 119; a text 30 wide then starts at 119 + 1 - 30 = 90
    // and still ends at the same edge.
    const QRect g = l->geometry();
    const QSize s = l->sizeHint();
    if (l->alignment() & Qt::AlignRight)
        l->setGeometry(g.right() + 1 - s.width(), g.y(), s.width(), s.height());
    else
        l->setGeometry(g.x(), g.y(), s.width(), s.height());
}

} // namespace

frmProgress::frmProgress(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmProgress"));
    platform::setTitleBarBoxes(this, {});
    setWindowTitle(QStringLiteral("処理中"));
    setClientHeight(1275);

    m_tmrStatusWatch = new QTimer(this);
    m_tmrStatusWatch->setObjectName(QStringLiteral("tmrStatusWatch"));
    // msbAnimate subtracts this interval from its count at each tick, so changing it alters how
    // many ticks a dot stage lasts but not roughly how long.
    m_tmrStatusWatch->setInterval(30);
    connect(m_tmrStatusWatch, &QTimer::timeout, this, &frmProgress::tmrStatusWatch_Timer);

    m_pgbProgress = new QProgressBar(this);
    m_pgbProgress->setObjectName(QStringLiteral("pgbProgress"));
    m_pgbProgress->setRange(0, 100);
    // The value 0 also means that nothing has been measured yet: showRatio reports 100% for a zero
    // total only once the bar has left 0.
    m_pgbProgress->setValue(0);
    m_pgbProgress->setTextVisible(false);
    setTwipsGeometry(m_pgbProgress, 240, 360, 4455, 255);

    m_cmdCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setToolTip(QStringLiteral("キャンセルします。"));
    // Keeps Enter from treating the cancel button as the default button of the dialog.
    m_cmdCancel->setAutoDefault(false);
    setTwipsGeometry(m_cmdCancel, 1680, 720, 1335, 375);
    m_cmdCancel->hide();
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmProgress::cmdCancel_Click);

    m_lblCaution = common_ui::label(this, "lblCaution", QStringLiteral("※データが壊れる恐れがありますので、　 カードを抜かないで下さい"));
    m_lblCaution->setWordWrap(true);
    m_lblCaution->setStyleSheet(QStringLiteral("color: #FF0000;"));
    setTwipsGeometry(m_lblCaution, 960, 720, 3015, 345);
    // Both lines of the warning are shown whole, however tall the typeface draws them.
    m_lblCaution->setFixedHeight(std::max(m_lblCaution->height(), m_lblCaution->heightForWidth(m_lblCaution->width())));
    m_lblCaution->hide();

    m_lblGetInfo = common_ui::label(this, "lblGetInfo", QStringLiteral("カード情報を取得しています..."));
    QFont big(QStringLiteral("ＭＳ Ｐゴシック"));
    big.setPointSizeF(14.25);
    big.setBold(true);
    m_lblGetInfo->setFont(big);
    setTwipsGeometry(m_lblGetInfo, 120, 360, 4575, 285);
    m_lblGetInfo->hide();

    m_lblAllProgress = common_ui::label(this, "lblAllProgress", QStringLiteral("[0/0]"));
    setTwipsGeometry(m_lblAllProgress, 3960, 120, 390, 180);
    autoSize(m_lblAllProgress);
    m_lblAllProgress->hide();

    m_lblProgress = common_ui::label(this, "lblProgress", QString());
    // Right-aligned so that autoSize keeps the right edge in place while the text grows from "5%"
    // to "100%".
    m_lblProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTwipsGeometry(m_lblProgress, 4470, 720, 60, 180);

    m_lblStatus = common_ui::label(this, "lblStatus", QStringLiteral("キャンセルを受付けました。処理終了までお待ちください..."));
    setTwipsGeometry(m_lblStatus, 240, 120, 4290, 180);
    autoSize(m_lblStatus);
}

frmProgress::~frmProgress() = default;

void frmProgress::setClientHeight(int twipsHeight)
{
    // Kept in twips because msbApplyMode compares it with other twip values; reading the size back
    // from the widget would bring in pixel rounding.
    m_clientTwips = twipsHeight;
    setFixedSize(twips(4845), twips(twipsHeight));
}

void frmProgress::setCTotal(common::TallyStatusSource *CTotal)
{
    // The old connection is dropped first. Without that, setting the same source twice would
    // deliver each StatusChange twice, and a replaced source could still write into the window.
    if (m_CTotal)
        disconnect(m_CTotal, nullptr, this, nullptr);
    m_CTotal = CTotal;
    if (m_CTotal)
        connect(m_CTotal, &common::TallyStatusSource::StatusChange, this, &frmProgress::CTotal_StatusChange);
}

// DisplayProgressMode and the sources must be set before this call, because the first layout reads
// them at once instead of waiting for a tick.
void frmProgress::Form_Load()
{
    msbApplyMode();
    m_tmrStatusWatch->start();
}

void frmProgress::msbApplyMode()
{
    // Recorded before the row is looked up, so a mode without a row is tried once and not again at
    // each tick.
    mlShownMode = DisplayProgressMode;
    const ModeRow *row = modeRow(DisplayProgressMode);
    if (!row)
        return;
    const int mode = row->mode;
    if (row->line == Line::Status) {
        // Mode 20 has no text of its own: the line that CTotal_StatusChange has just written
        // stays.
        if (row->text) {
            m_lblStatus->setText(QString::fromUtf8(row->text));
            autoSize(m_lblStatus);
        }
        m_lblStatus->show();
        m_lblGetInfo->hide();
    } else {
        m_lblGetInfo->setText(QString::fromUtf8(row->text) + QLatin1String(kEndings[0]));
        m_lblGetInfo->show();
        if (row->note) {
            m_lblStatus->setText(QString::fromUtf8(row->note));
            autoSize(m_lblStatus);
        }
        m_lblStatus->setVisible(row->note != nullptr);
    }
    apply(m_pgbProgress, row->bar);
    apply(m_lblProgress, row->bar);
    apply(m_lblAllProgress, row->counter);
    apply(m_lblCaution, row->caution);
    apply(m_cmdCancel, row->cancel);
    // A full count belongs to the blank ending set above. msbAnimate moves on only from the ending
    // that precedes its stage, so label and count have to start together.
    if (mode == 1 || mode == 11 || mode == 19 || mode == 22 || mode == 23)
        miDotCount = 300;
    // The caution line may wrap taller than its design height: what sits below it moves down with it.
    const bool cautionShown = m_lblCaution->isVisibleTo(this);
    // Pixels become twips at 15 to the pixel: a label at y 48 and 23 high ends at pixel 71, which
    // is 1065. The visibility test above uses isVisibleTo because isVisible() would be false while
    // the dialog itself is still hidden, as it is during Form_Load.
    const int cautionBottom = (m_lblCaution->geometry().bottom() + 1) * 15;
    // With the warning ending at 1065 the button stays at 1200, since 1065 + 60 is less. A warning
    // ending at 1290 pushes it down to 1350.
    if (row->cancelTo1200)
        setTwipsGeometry(m_cmdCancel, 1680, cautionShown ? std::max(1200, cautionBottom + 60) : 1200, 1335, 375);
    switch (row->height) {
    case Height::Fixed1200:
        setClientHeight(1200);
        break;
    case Height::CancelBottom:
        // Read back from the button, which was placed just before: a top of 1200 plus its height
        // of 375 and a margin of 120 gives 1695.
        setClientHeight(m_cmdCancel->y() * 15 + 375 + 120);
        break;
    case Height::CautionBottom:
        setClientHeight(std::max(720 + 345, cautionBottom) + 120);
        break;
    case Height::Unchanged:
        break;
    }
    // Covers the modes whose height is fixed or unchanged. A warning ending at 1065 needs 1185 and
    // fits into 1200; one ending at 1110 makes the window grow to 1230.
    if (cautionShown && m_clientTwips < cautionBottom + 120)
        setClientHeight(cautionBottom + 120);
    // Shows numbers at once instead of at the next tick. Modes 4, 6, 7 and 8 start with the plain
    // card ratio here and change to the file counts when the timer runs.
    if (mode >= 2 && mode <= 9 && mode != 5)
        msbCardProgress();
    else if (mode >= 12 && mode <= 16)
        msbLanProgress();
}

void frmProgress::tmrStatusWatch_Timer()
{
    // A show request for a window already loaded merely stores the new mode; this is where it
    // takes effect. Mode 20 has no case below because its numbers come with the builder's events.
    if (DisplayProgressMode != mlShownMode)
        msbApplyMode();
    switch (DisplayProgressMode) {
    case 1:
    case 11:
    case 19:
    case 21:
    case 22:
    case 23:
        msbAnimate(QString::fromUtf8(modeRow(DisplayProgressMode)->text));
        break;
    case 2:
    case 3:
    case 5:
    case 9:
        msbCardProgress();
        break;
    case 4:
    case 6:
    case 7:
    case 8:
        msbCardFileProgress();
        break;
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
        msbLanProgress();
        break;
    default:
        break;
    }
}

void frmProgress::msbAnimate(const QString &stem)
{
    // Counts down from 300 and starts again below 0. At 30 ms a round takes 11 ticks.
    miDotCount = qint16(miDotCount - m_tmrStatusWatch->interval());
    if (miDotCount < 0)
        miDotCount = 300;
    // With steps of 30, the counts 300 to 240 give stage 0, 210 to 150 stage 1, 120 and 90 stage
    // 2, and 60 to 0 stage 3.
    const int stage = miDotCount >= 225 ? 0 : miDotCount >= 150 ? 1 : miDotCount >= 75 ? 2 : 3;
    // The ending one stage back, wrapping round: stage 1 expects the blank ending and stage 0
    // expects three dots.
    const QString before = QLatin1String(kEndings[(stage + 3) % 4]);
    // Rewritten only at a change of stage.
    if (m_lblGetInfo->text().right(3) == before)
        m_lblGetInfo->setText(stem + QLatin1String(kEndings[stage]));
}

// A zero total has two meanings, told apart by the bar: at 0 nothing has begun and the display is
// left alone, above 0 the operation has finished and is shown as 100%.
void frmProgress::showRatio(qint64 total, qint64 now)
{
    if (total != 0) {
        // nearbyint rounds halves to the even number in the default rounding mode, so 1 of 8, or
        // 12.5, reads 12%. The bar's value is clamped to the total below, the percentage is not.
        m_lblProgress->setText(QString::number(qint64(std::nearbyint(double(now) / double(total) * 100.0))) + QLatin1Char('%'));
        autoSize(m_lblProgress);
        m_pgbProgress->setRange(0, int(total));
        m_pgbProgress->setValue(int(std::clamp<qint64>(now, 0, total)));
    } else if (m_pgbProgress->value() != 0) {
        // The operation has just ended.
        m_lblProgress->setText(QStringLiteral("100%"));
        autoSize(m_lblProgress);
        m_pgbProgress->setValue(m_pgbProgress->maximum());
        // repaint() draws immediately, so the full bar can be seen even if the window is closed
        // before the event loop gets to paint.
        m_lblProgress->repaint();
        m_pgbProgress->repaint();
    }
}

void frmProgress::msbCardProgress()
{
    if (!ZKA)
        return;
    const qint32 total = ZKA->ProgressTotal();
    const qint32 now = ZKA->ProgressNow();
    showRatio(total, now);
}

void frmProgress::msbCardFileProgress()
{
    if (!ZKA)
        return;
    const quint8 total = ZKA->FileProgressTotal();
    const quint8 now = ZKA->FileProgressNow();
    const int mode = DisplayProgressMode;
    // A zero total keeps the last counter on display, while showRatio below takes it as the end of
    // the operation.
    if ((mode == 4 || mode == 6 || mode == 7 || mode == 8) && total != 0) {
        m_lblAllProgress->setText(QStringLiteral("[%1/%2]").arg(now).arg(total));
        autoSize(m_lblAllProgress);
    }
    showRatio(total, now);
}

void frmProgress::msbLanProgress()
{
    if (!LAN)
        return;
    // The same pair of numbers feeds both the bracketed counter and the bar, unlike the card
    // modes, where files and data have separate counts.
    const qint16 total = LAN->ProgressTotal();
    const qint16 now = LAN->ProgressNow();
    if (total != 0) {
        m_lblAllProgress->setText(QStringLiteral("[%1/%2]").arg(now).arg(total));
        autoSize(m_lblAllProgress);
    }
    showRatio(total, now);
    // A tally transfer whose last block has arrived can no longer be cancelled.
    if (DisplayProgressMode == 14 && m_pgbProgress->value() == m_pgbProgress->maximum())
        m_cmdCancel->setEnabled(false);
}

// Runs for each event of the tally builder. States 0 and 4 switch to an animated waiting line, 1
// and 2 describe the file being written or saved, and other states change nothing but the cursor.
void frmProgress::CTotal_StatusChange(qint32 State, qint32 UnitTime, qint32 Part, qint16 MaxUnitcount, qint16 NowUnitCount,
                                      qint16 MaxWriteSheet, qint16 NowWriteSheet)
{
    setCursor(Qt::WaitCursor);
    // The owner's cursor outlives this window, so the close handler has to reset it.
    if (QWidget *owner = platform::ownerOf(this))
        owner->setCursor(Qt::WaitCursor);
    if (State == 0 || State == 4) {
        DisplayProgressMode = State == 0 ? 21 : 23;
        msbApplyMode();
        return;
    }
    if (State != 1 && State != 2)
        return;
    static const char *const periods[] = {"時集計", "日集計", "週集計", "月集計", "臨時集計"};
    static const char *const parts[] = {"(回線別)", "(回線ｸﾞﾙｰﾌﾟ別)", "(転送先別)", "(ﾂﾘｰﾒｯｾｰｼﾞ別)", "(選択転送先別)", "(ﾂﾘｰ転送先別)"};
    QString text;
    // Out-of-range numbers simply leave their part out of the sentence; the checks also keep the
    // array lookups within bounds.
    if (UnitTime >= 0 && UnitTime <= 4)
        text += QString::fromUtf8(periods[UnitTime]);
    if (Part >= 0 && Part <= 5)
        text += QString::fromUtf8(parts[Part]);
    text += State == 1 ? QStringLiteral("のファイルを書き込んでいます") : QStringLiteral("のファイルを保存しています");
    m_lblStatus->setText(text);
    autoSize(m_lblStatus);
    if (MaxUnitcount != 0) {
        m_lblAllProgress->setText(QStringLiteral("[%1/%2]").arg(NowUnitCount).arg(MaxUnitcount));
        autoSize(m_lblAllProgress);
        // A book without sheets gives no ratio: the bar and percentage stay as they were.
        if (MaxWriteSheet != 0) {
            m_lblProgress->setText(QString::number(qint64(std::nearbyint(double(NowWriteSheet) / double(MaxWriteSheet) * 100.0)))
                                   + QLatin1Char('%'));
            autoSize(m_lblProgress);
            m_pgbProgress->setRange(0, MaxWriteSheet);
            m_pgbProgress->setValue(std::clamp<int>(NowWriteSheet, 0, MaxWriteSheet));
        }
    }
    // Painted directly because the builder may send its events from a long run that does not
    // return to the event loop in between.
    m_lblAllProgress->repaint();
    m_lblProgress->repaint();
    m_pgbProgress->repaint();
    // Set after the texts are written. Applying the mode here also updates mlShownMode, so the
    // next tick does not lay the window out again.
    DisplayProgressMode = 20;
    msbApplyMode();
}

void frmProgress::cmdCancel_Click()
{
    // The mode decides which source gets the request. Nothing is closed here: the operation ends
    // in its own time and its caller closes the window.
    switch (DisplayProgressMode) {
    case 4:
        if (ZKA)
            ZKA->CancelTotal();
        break;
    case 7:
    case 8:
        if (ZKA)
            ZKA->CancelProcess();
        break;
    case 14:
        if (LAN)
            LAN->CancelReceiveFile();
        break;
    default:
        break;
    }
    m_lblStatus->setText(QStringLiteral("キャンセルを受付けました。処理終了までお待ちください..."));
    autoSize(m_lblStatus);
    // Ticks rewrite the counter's text but not its visibility, so it stays hidden until a mode
    // that shows it is applied.
    m_lblAllProgress->hide();
}

// Escape answers the cancel button while it is shown and enabled; the window never closes itself.
void frmProgress::reject()
{
    if (m_cmdCancel->isVisibleTo(this) && m_cmdCancel->isEnabled())
        m_cmdCancel->click();
}

void frmProgress::setVisible(bool visible)
{
    if (platform::placeBeforeShow(this, visible))
        QDialog::setVisible(visible);
}

frmProgress *progressWindow() { return g_window; }

void installProgressWindow()
{
    common::ProgressWindowHandler h;
    h.show = [](int mode, common::CardProgressSource *zka, common::TallyStatusSource *ctotal, common::LanProgressSource *lan,
                int modal) {
        // Remembered before the window is created, because Form_Load must run for a new window
        // only; in a loaded one the timer is already running and picks up the new values.
        const bool fresh = !g_window;
        if (fresh) {
            // Not the owner's child: it is deleted by its close alone, whatever becomes of its
            // owner meanwhile (an owner deleted with it would take a modal run's window away).
            g_window = new frmProgress;
            platform::setOwner(g_window, platform::ownerWindow());
        }
        frmProgress *w = g_window;
        w->DisplayProgressMode = mode;
        w->ZKA = zka;
        w->setCTotal(ctotal);
        w->LAN = lan;
        if (fresh)
            w->Form_Load();
        // exec() holds the caller here until the window is hidden, which is what the close handler
        // does. Any other value returns at once.
        if (modal == 1) {
            w->setModal(true);
            w->exec();
        } else {
            w->show();
            w->raise();
        }
    };
    h.isLoaded = [] { return !g_window.isNull(); };
    h.close = [] {
        // Has to come before g_window is cleared, since the owner is found through it.
        if (QWidget *owner = g_window ? platform::ownerOf(g_window) : nullptr)
            owner->unsetCursor();
        if (!g_window)
            return;
        // Unloading empties CTotal and stops the watch at once; the object goes when the loop is free.
        frmProgress *w = g_window;
        // Cleared first, so isLoaded answers false straight away and a new show request builds a
        // fresh window even while the old one awaits deletion.
        g_window = nullptr;
        // The timer stops and the sources are let go before the deferred deletion, so no tick or
        // event can reach them through a window that is already closed.
        w->timer()->stop();
        w->setCTotal(nullptr);
        w->ZKA = nullptr;
        w->LAN = nullptr;
        w->hide();
        // The close may be requested from inside one of the window's own slots or its exec(),
        // where an immediate delete would destroy the object still in use.
        w->deleteLater();
    };
    common::setProgressWindowHandler(std::move(h));
}

void uninstallProgressWindow()
{
    // The handlers go first, so no call can create or reach a window while it is being destroyed.
    // Deleting a null pointer is harmless.
    common::setProgressWindowHandler({});
    delete g_window.data();
}
