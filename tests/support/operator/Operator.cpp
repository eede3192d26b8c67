// The operator of a real program process in a test: a Qt generic plugin that the test has the
// program load (QT_PLUGIN_PATH and QT_QPA_GENERIC_PLUGINS=rudoperator) and that works through the
// steps of RUD_OPERATOR_SCRIPT with mouse clicks on the program's own widgets, as a person at the
// screen would: each step waits until its widget is shown and enabled, also while a modal dialog
// runs. Steps are separated by ';':
//   click WINDOW/CONTROL   a mouse click on the control (a button, a tool button)
//   tab WINDOW/TABS/TEXT   a click on the tab of that text
//   wait WINDOW            until the widget is shown
//   answer BUTTON          a click on the button of that text of the message box open now
//   active WINDOW          until the window of that name is the program's active window
//   file PATH              until the file exists (the test has looked at the process meanwhile)
//   stop                   ends the script
// A name is a widget's objectName; WINDOW/CONTROL is a control inside a shown widget of that name.
// Every step done is written to standard error as "operator: done N STEP".
//
// It also watches the rule that nothing holding sound objects outlives the application: through
// Qt's hooks for tools it keeps the objects alive, and as the application object ends it writes
// "operator: alive at the application's end: CLASS" for every sound effect or audio sink still
// there (such an object is destroyed later by the exit handlers, after the multimedia library's
// own caches: a crash or a hang at exit, depending on the machine).
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_set>

// Qt's hooks for tools (qhooks_p.h): callbacks on every QObject made and destroyed.
extern Q_DECL_IMPORT quintptr qtHookData[];

namespace {

namespace live {

enum Hook { AddQObject = 3, RemoveQObject = 4 };
using Callback = void (*)(QObject *);

// Never destroyed: objects end after the exit handlers have run.
std::mutex &mutex = *new std::mutex;
std::unordered_set<QObject *> &objects = *new std::unordered_set<QObject *>;
Callback previousAdd = nullptr;
Callback previousRemove = nullptr;

void added(QObject *o)
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        objects.insert(o);
    }
    if (previousAdd)
        previousAdd(o);
}

void removed(QObject *o)
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        objects.erase(o);
    }
    if (previousRemove)
        previousRemove(o);
}

void reportAtTheEnd()
{
    const std::lock_guard<std::mutex> lock(mutex);
    for (QObject *o : objects)
        for (const QMetaObject *m = o->metaObject(); m; m = m->superClass())
            if (!std::strcmp(m->className(), "QSoundEffect") || !std::strcmp(m->className(), "QAudioSink")) {
                std::fprintf(stderr, "operator: alive at the application's end: %s\n", m->className());
                break;
            }
    std::fflush(stderr);
}

void watch()
{
    previousAdd = reinterpret_cast<Callback>(qtHookData[AddQObject]);
    previousRemove = reinterpret_cast<Callback>(qtHookData[RemoveQObject]);
    qtHookData[AddQObject] = reinterpret_cast<quintptr>(&added);
    qtHookData[RemoveQObject] = reinterpret_cast<quintptr>(&removed);
    qAddPostRoutine(reportAtTheEnd);
}

} // namespace live

QWidget *shownNamed(const QString &name, QWidget *within)
{
    const QList<QWidget *> candidates = within ? within->findChildren<QWidget *>(name) : QApplication::allWidgets();
    for (QWidget *w : candidates)
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

// The shown widget at a path of names, each inside the one before.
QWidget *shownAt(const QStringList &path)
{
    QWidget *w = nullptr;
    for (const QString &name : path) {
        w = shownNamed(name, w);
        if (!w)
            return nullptr;
    }
    return w;
}

class Operator final : public QObject {
public:
    explicit Operator(const QString &script)
    {
        for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            m_steps << step.trimmed();
        m_poll.setInterval(50);
        connect(&m_poll, &QTimer::timeout, this, &Operator::poll);
        m_poll.start();
    }

private:
    // Runs from the timer, so also inside modal loops; the click itself is queued, so that a
    // click that opens a modal dialog does not hold the timer.
    void poll()
    {
        if (m_next >= m_steps.size() || m_clickPending)
            return;
        const QString step = m_steps.at(m_next);
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        QStringList path = step.section(QLatin1Char(' '), 1).split(QLatin1Char('/'));
        if (verb == QLatin1String("stop")) {
            m_poll.stop();
            return;
        }
        if (verb == QLatin1String("file")) {
            if (QFile::exists(step.section(QLatin1Char(' '), 1)))
                done();
            return;
        }
        if (verb == QLatin1String("active")) {
            if (QApplication::activeWindow() && QApplication::activeWindow()->objectName() == step.section(QLatin1Char(' '), 1))
                done();
            return;
        }
        if (verb == QLatin1String("answer")) {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            const QString text = step.section(QLatin1Char(' '), 1);
            QAbstractButton *button = nullptr;
            for (QAbstractButton *b : box ? box->buttons() : QList<QAbstractButton *>())
                if (b->isVisible() && b->text().remove(QLatin1Char('&')).startsWith(text))
                    button = b;
            if (button)
                clickLater(button, button->rect().center());
            return;
        }
        QString tabText;
        if (verb == QLatin1String("tab"))
            tabText = path.takeLast();
        QWidget *w = shownAt(path);
        if (!w || !w->isEnabled())
            return;
        if (verb == QLatin1String("wait")) {
            done();
            return;
        }
        QPoint at = w->rect().center();
        if (verb == QLatin1String("tab")) {
            auto *tabs = qobject_cast<QTabWidget *>(w);
            if (!tabs)
                return;
            int index = -1;
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == tabText)
                    index = i;
            if (index < 0)
                return;
            w = tabs->tabBar();
            at = tabs->tabBar()->tabRect(index).center();
        }
        clickLater(w, at);
    }
    void clickLater(QWidget *w, const QPoint &at)
    {
        m_clickPending = true;
        QPointer<QWidget> target(w);
        QTimer::singleShot(0, this, [this, target, at] {
            m_clickPending = false;
            done();
            if (target)
                QTest::mouseClick(target, Qt::LeftButton, {}, at);
        });
    }
    void done()
    {
        std::fprintf(stderr, "operator: done %lld %s\n", static_cast<long long>(m_next), qPrintable(m_steps.at(m_next)));
        std::fflush(stderr);
        ++m_next;
    }

    QStringList m_steps;
    qsizetype m_next = 0;
    bool m_clickPending = false;
    QTimer m_poll;
};

class OperatorPlugin final : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "operator.json")
public:
    QObject *create(const QString &key, const QString &) override
    {
        if (key != QLatin1String("rudoperator"))
            return nullptr;
        live::watch();
        return new Operator(qEnvironmentVariable("RUD_OPERATOR_SCRIPT"));
    }
};

} // namespace

#include "Operator.moc"
