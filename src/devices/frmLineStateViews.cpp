/*
 * Draws two companion windows of the line monitor: a full-screen board with one box per line, and
 * a small legend of the state icons. Neither keeps line state of its own; the caller pushes icons,
 * colours and blink steps in, and the labels' hidden flags are the only record of the blink phase.
 * The board is placed by hand: each resize runs layoutLines, which hands pixel sizes converted to
 * twips to lineStateLayout and converts the result back. The board is destroyed when closed, while
 * the legend is only hidden by its button and can be shown again.
 */
#include "devices/frmLineStateViews.h"

#include "common/mdlWindow.h"
#include "devices/monitor/MonitorIcons.h"
#include "devices/monitor/MonitorLogic.h"
#include "platform/TitleBar.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace devices {

using namespace monitor;

namespace {
constexpr int kTwipsPerPixel = 15;
// Integer division drops any part pixel: 1095 twips give 73 pixels, and 1100 give 73 as well.
int px(int twips) { return twips / kTwipsPerPixel; }

// The palette colour alone would not show on a child label, which by default lets its parent's
// background through; autoFillBackground makes it paint.
void paintBack(QLabel *l, const QColor &c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::Window, c);
    l->setPalette(p);
    l->setAutoFillBackground(true);
}
} // namespace

// A null monitor is allowed and gives a window without a parent. Otherwise the monitor's top-level
// window owns this one.
frmLineStateOnly::frmLineStateOnly(QWidget *monitor)
    : QDialog(monitor ? monitor->window() : nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmLineStateOnly"));
    setWindowTitle(QStringLiteral("回線状態一覧"));
    // Closing deletes the object, so a pointer kept by the opener dangles after the back button
    // unless it is cleared or guarded.
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPointSize(20);
    for (int n = 0; n < kLineCount; ++n) {
        const auto k = static_cast<size_t>(n);
        m_back[k] = new QLabel(this);
        m_back[k]->setObjectName(QStringLiteral("lblLineStateBack_%1").arg(n));
        m_back[k]->setFrameShape(QFrame::Box);
        paintBack(m_back[k], buttonFace());
        m_name[k] = new QLabel(QStringLiteral("回線%1").arg(n + 1), this);
        m_name[k]->setObjectName(QStringLiteral("lblLineName_%1").arg(n));
        m_name[k]->setFont(f);
        // No layout manages these labels, so each must take its size from its text here, after the
        // font is set; layoutLines measures them.
        m_name[k]->adjustSize();
        // The three icons of a line lie on the same spot, and the pixmap is stretched to whatever
        // square layoutLines gives them.
        for (auto *arr : {&m_state, &m_gray, &m_red}) {
            auto *l = new QLabel(this);
            l->setScaledContents(true);
            (*arr)[k] = l;
        }
        m_state[k]->setObjectName(QStringLiteral("imgLineState_%1").arg(n));
        m_gray[k]->setObjectName(QStringLiteral("imgGrayPassionIcon_%1").arg(n));
        m_red[k]->setObjectName(QStringLiteral("imgRedPassionIcon_%1").arg(n));
        m_gray[k]->setPixmap(bigIcon(1));
        m_red[k]->setPixmap(bigIcon(2));
        // Explicitly hidden, so isHidden() is true from the start and the first swapBlink shows
        // the blink icon.
        m_gray[k]->hide();
        m_red[k]->hide();
    }
    for (auto &l : m_lines) {
        l = new QWidget(this);
        l->setAutoFillBackground(true);
    }
    m_cmdBack = new QPushButton(QStringLiteral("戻る"), this);
    m_cmdBack->setObjectName(QStringLiteral("cmdBack"));
    m_cmdBack->setToolTip(QStringLiteral("モニター画面に戻ります。"));
    m_cmdBack->resize(px(1095), px(615));
    connect(m_cmdBack, &QPushButton::clicked, this, &QWidget::close);
    setWindowState(Qt::WindowMaximized);
    // 1024 by 768 pixels. Qt delivers the resize event before the window is first shown, and
    // layoutLines then uses every label, edge line and the button, so all must exist by the end of
    // the constructor.
    resize(px(15360), px(11520));
}

void frmLineStateOnly::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutLines();
}

void frmLineStateOnly::layoutLines()
{
    const int W = width() * kTwipsPerPixel, H = height() * kTwipsPerPixel;
    // Label 0 stands for all captions in the layout calculation; the centring below uses each
    // label's own width.
    const int nameH = m_name[0]->height() * kTwipsPerPixel;
    const LineStateLayout l = lineStateLayout(W, H, m_cmdBack->width() * kTwipsPerPixel, m_cmdBack->height() * kTwipsPerPixel,
                                              m_name[0]->width() * kTwipsPerPixel, nameH);
    m_cmdBack->move(px(l.backLeft), px(l.backTop));
    // Each lower() puts a box beneath everything else, so going downwards leaves box 0 at the very
    // bottom and the captions and icons above all boxes.
    for (int n = kLineCount - 1; n >= 0; --n) {
        const auto k = static_cast<size_t>(n);
        const LineBox &b = l.boxes[k];
        m_back[k]->lower();
        m_back[k]->setGeometry(px(b.x), px(b.y), px(b.w), px(b.h));
        // Centred in twips: a box 3000 wide with a 60 pixel caption (900 twips) starts the caption
        // 1050 twips from the box's left edge.
        m_name[k]->move(px(b.x + (b.w - m_name[k]->width() * kTwipsPerPixel) / 2), px(b.captionY));
        // In a very small window the computed icon size could fall below zero; it is then held at
        // an empty square.
        const int s = std::max(0, px(l.iconSize));
        for (QLabel *i : {m_state[k], m_gray[k], m_red[k]})
            i->setGeometry(px(b.iconX), px(b.iconY), s, s);
    }
    const int E = px(l.right), B = px(l.bottom), L = px(240);
    // Two-tone edge: grey outside at the top, inside at the bottom and right.
    m_lines[0]->setGeometry(L, L, E - L, 1);
    m_lines[1]->setGeometry(L, L + 1, E - L, 1);
    m_lines[2]->setGeometry(L, B, E - L, 1);
    m_lines[3]->setGeometry(L, B - 1, E - L, 1);
    m_lines[4]->setGeometry(E, L, 1, B - L);
    m_lines[5]->setGeometry(E - 1, L, 1, B - L);
    for (int i = 0; i < 6; ++i) {
        QPalette p = m_lines[static_cast<size_t>(i)]->palette();
        const bool grey = i == 0 || i == 3 || i == 5;
        p.setColor(QPalette::Window, grey ? QColor(0x80, 0x80, 0x80) : QColor(Qt::black));
        m_lines[static_cast<size_t>(i)]->setPalette(p);
    }
}

// Changes the picture only, not which of the three icons is showing. A line number out of range is
// ignored.
void frmLineStateOnly::setStateIcon(int line, int bigIndex)
{
    if (line >= 0 && line < kLineCount)
        m_state[static_cast<size_t>(line)]->setPixmap(bigIcon(bigIndex));
}

void frmLineStateOnly::setBoxColor(int line, const QColor &color)
{
    if (line >= 0 && line < kLineCount)
        paintBack(m_back[static_cast<size_t>(line)], color);
}

// Ends a blink in either phase, so the next swapBlink begins with the blink icon again.
void frmLineStateOnly::showStateOnly(int line)
{
    if (line < 0 || line >= kLineCount)
        return;
    const auto k = static_cast<size_t>(line);
    m_state[k]->show();
    m_gray[k]->hide();
    m_red[k]->hide();
}

// One blink step per call: the gray icon for ringing, the red one otherwise, alternates with the
// state icon. If a line goes from ringing to the other kind while gray shows, red is still hidden,
// so red appears, and gray is hidden at the end; two icons never show together.
void frmLineStateOnly::swapBlink(int line, bool ringing)
{
    if (line < 0 || line >= kLineCount)
        return;
    const auto k = static_cast<size_t>(line);
    QLabel *blinkIcon = ringing ? m_gray[k] : m_red[k];
    QLabel *other = ringing ? m_red[k] : m_gray[k];
    // isHidden() rather than isVisible(): the latter is false for every child while the window
    // itself is not shown, which would stop the alternation.
    if (!blinkIcon->isHidden()) {
        m_state[k]->show();
        blinkIcon->hide();
    } else {
        blinkIcon->show();
        m_state[k]->hide();
    }
    other->hide();
}

// The line must be within 0 to kLineCount - 1, as it indexes the arrays directly.
bool frmLineStateOnly::blinkIconVisible(int line, bool ringing) const
{
    const auto k = static_cast<size_t>(line);
    return !(ringing ? m_gray[k] : m_red[k])->isHidden();
}

frmLineStateExplain::frmLineStateExplain(QWidget *monitor)
    : QDialog(monitor ? monitor->window() : nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmLineStateExplain"));
    platform::setTitleBarBoxes(this, {});
    setWindowTitle(QStringLiteral("回線状態表示一覧"));
    auto *g = new QGridLayout(this);
    struct Entry {
        const char *caption;
        int element;
        int picture;
        int row, col;
    };
    // The element number is the index into m_icon that blink() relies on, separate from the
    // picture number. Row 1, column 1 is left free for the oldest-call box added below.
    const Entry entries[] = {{"待機中", 1, 2, 0, 0},         {"着信中", 2, 2, 0, 1},    {"装置応答中", 3, 3, 0, 2},
                             {"通話中", 5, 6, 0, 3},         {"お待たせアラーム", 4, 3, 1, 0}, {"回線未接続", 6, 8, 1, 2}};
    for (const Entry &e : entries) {
        auto *icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("imgLineStateExp_%1").arg(e.element));
        icon->setPixmap(smallIcon(e.picture));
        icon->setFixedSize(32, 32);
        auto *cap = new QLabel(QString::fromUtf8(e.caption), this);
        cap->setObjectName(QStringLiteral("lblLineStateExp_%1").arg(e.element));
        auto *h = new QHBoxLayout;
        h->addWidget(icon);
        h->addWidget(cap);
        h->addStretch();
        g->addLayout(h, e.row, e.col);
        m_icon[static_cast<size_t>(e.element)] = icon;
    }
    m_oldest = new QLabel(this);
    m_oldest->setObjectName(QStringLiteral("lblLineStateExp_6"));
    m_oldest->setFrameShape(QFrame::Box);
    m_oldest->setFixedSize(32, 32);
    paintBack(m_oldest, buttonFace());
    auto *h = new QHBoxLayout;
    h->addWidget(m_oldest);
    h->addWidget(new QLabel(QStringLiteral("最古着信"), this));
    h->addStretch();
    g->addLayout(h, 1, 1);
    auto *close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setToolTip(QStringLiteral("この画面を閉じます。"));
    // Hides instead of closing, so the same object serves the next showAt150.
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    g->addWidget(close, 2, 3);
    // A fixed border: the size its contents need, and no other.
    g->setSizeConstraint(QLayout::SetFixedSize);
    // Left only by its button.
    keepOpenOnEscape(this);
}

// Opens 10 pixels right of and below the top left corner of the parent's client area, or of the
// screen origin without a parent. Raising and activating also bring forward a legend that is
// already open behind another window.
void frmLineStateExplain::showAt150()
{
    QWidget *frame = parentWidget();
    const QPoint origin = frame ? frame->mapToGlobal(QPoint(0, 0)) : QPoint();
    move(origin + QPoint(px(150), px(150)));
    showNormal();
    raise();
    activateWindow();
}

// Only the ringing entry (2), the hold alarm entry (4) and the oldest-call box change; the caller
// picks the pictures and colour for each phase.
void frmLineStateExplain::blink(int ringSmall, int holdSmall, const QColor &oldest)
{
    m_icon[2]->setPixmap(smallIcon(ringSmall));
    m_icon[4]->setPixmap(smallIcon(holdSmall));
    paintBack(m_oldest, oldest);
}

} // namespace devices
