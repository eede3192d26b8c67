// Screens of the call flow, driven offscreen inside the frame window.
#include "FlowFixture.h"

#include "common/Globals.h"
#include "editors/ScreenArgs.h"
#include "editors/flow/FlowPage.h"
#include "editors/flow/FlowScreens.h"
#include "editors/flow/frmFlow.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellServices.h"
#include "shell/frmMDIParent.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

using namespace flow;

namespace {

// The frame window with the flow screens registered, over a fresh working database.
struct Screens {
    // Members are built before this body runs, so the database exists before the frame window. The
    // flow screens are registered before open asks for one by name.
    Screens()
    {
        resetShellGlobals();
        registerFlowScreens();
        frame = std::make_unique<shell::frmMDIParent>();
        frame->resize(800, 720);
        frame->show();
    }
    ~Screens()
    {
        // The frame is dropped here, while data and boxes are still alive, and the deferred
        // deletions are run at once so that no queued widget outlives the database.
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frmFlow::setMuzyoukenDestDialog({});
    }
    void open(const char *form, int kind = 0)
    {
        // Set before changeForm, so that the kind is already in place when the form opens.
        glEditTransKind = kind;
        frame->changeForm(QLatin1String(form), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <typename T>
    T *find(const QString &name) const
    {
        shell::Screen *s = frame->currentScreen();
        return s ? s->findChild<T *>(name) : nullptr;
    }
    QString current() const { return frame->currentFormName(); }
    FlowPage *page() const
    {
        // Null when the current screen is not a frmFlow. The page follows the screen's own
        // currentKind, not glEditTransKind.
        auto *f = qobject_cast<frmFlow *>(frame->currentScreen());
        return f ? f->page(f->currentKind()) : nullptr;
    }
    QAction *action(const char *name) const { return find<QAction>(QLatin1String(name)); }

    FlowDb data;
    testsupport::MsgBoxResponder boxes;
    std::unique_ptr<shell::frmMDIParent> frame;
};

[[maybe_unused]] void click(QAbstractButton *b)
{
    // A failed QVERIFY leaves only this helper: it keeps a null button from being used below, but
    // the calling test goes on.
    QVERIFY(b);
    QVERIFY(b->isVisible());
    QVERIFY(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

[[maybe_unused]] QString shownLabel(const Screens &s, const char *name)
{
    auto *l = s.find<QLabel>(QLatin1String(name));
    return l ? l->text() : QStringLiteral("<none>");
}

} // namespace

class tst_frmFlow : public QObject {
    Q_OBJECT
private slots:
    void pagesFitWithoutOverlap_data();
    void pagesFitWithoutOverlap();
};

void tst_frmFlow::pagesFitWithoutOverlap_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("variant");
    // Six rows open kinds 0 to 5 without extra items. The four named rows below repeat kinds 0, 4
    // and 5, and their variant texts must match the comparisons in the test.
    for (int k = 0; k < 6; ++k)
        QTest::addRow("page%d", k) << k << QString();
    QTest::addRow("page0-ringback") << 0 << QStringLiteral("ringback");
    QTest::addRow("page4-traffic") << 4 << QStringLiteral("traffic");
    QTest::addRow("page4-selective") << 4 << QStringLiteral("selective");
    QTest::addRow("page5-once") << 5 << QStringLiteral("once");
}

// Every shown box lies inside its page, its caption fits, and no two shown boxes overlap.
void tst_frmFlow::pagesFitWithoutOverlap()
{
    QFETCH(int, kind);
    QFETCH(QString, variant);
    Screens s;
    // The variant's items are stored before open, so the page finds them when it is first shown.
    // "selective" needs two, 401 and 412.
    if (variant == QLatin1String("ringback"))
        s.data.item(110, 1);
    if (variant == QLatin1String("traffic"))
        s.data.item(413, 1);
    if (variant == QLatin1String("selective"))
        s.data.item(401, 1), s.data.item(412, 1);
    if (variant == QLatin1String("once"))
        s.data.item(4, 1);
    s.open("frmFlow", kind);
    FlowPage *page = s.page();
    QVERIFY(page);
    QVERIFY(page->isVisible());
    QVector<QWidget *> shown;
    // Direct children only: their geometry is in the page's own coordinates, while a nested widget
    // would be measured from its parent and would always overlap it.
    for (QWidget *w : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible())
            continue;
        QVERIFY2(QRect(QPoint(0, 0), page->size()).contains(w->geometry()), qPrintable(w->objectName()));
        // A button keeps 4 pixels free, so one 100 wide takes a caption of up to 96. A label may
        // fill its whole width, and a wrapping one is exempt because its text can run on to
        // another line.
        if (auto *b = qobject_cast<QPushButton *>(w))
            QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) <= b->width() - 4, qPrintable(b->objectName() + b->text()));
        if (auto *l = qobject_cast<QLabel *>(w); l && !l->wordWrap())
            QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->width(), qPrintable(l->objectName()));
        shown << w;
    }
    // Starting at i + 1 compares each pair once and no box with itself. Boxes that merely touch
    // pass: one at x 0 with width 10 ends at pixel 9, and its neighbour may start at 10.
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j)
            QVERIFY2(!shown[i]->geometry().intersects(shown[j]->geometry()),
                     qPrintable(shown[i]->objectName() + QStringLiteral(" / ") + shown[j]->objectName()));
    // Pictures for a look by eye; kept in the build tree only.
    QDir().mkpath(QStringLiteral(FLOW_SHOT_DIR));
    s.frame->grab().save(QStringLiteral(FLOW_SHOT_DIR "/frmFlow_%1%2.png").arg(kind).arg(variant.isEmpty() ? QString() : QLatin1Char('_') + variant));
}

QTEST_MAIN(tst_frmFlow)
#include "tst_frmFlow.moc"
