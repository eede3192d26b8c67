#pragma once

#include "shell/ShellGlobals.h"
#include "shell/frmMDIParent.h"
#include "support/MissingControl.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QRadioButton>
#include <QtTest>

#include <memory>

namespace testsupport {

// The frame window of one screen test over the test's own data (a program folder with its working
// database), with the message boxes answered through the seam. The test registers its screens and
// then shows the frame; the frame closes before the data goes.
template <typename Data>
struct ScreenRig {
    ScreenRig() { resetShellGlobals(); }
    ~ScreenRig() { closeFrame(); }
    ScreenRig(const ScreenRig &) = delete;
    ScreenRig &operator=(const ScreenRig &) = delete;

    // Shows the frame, at a size when one is given; active when asked (editor focus decides what
    // counts as the operator's choice).
    void showFrame(int width = 0, int height = 0, bool activate = false)
    {
        frame = std::make_unique<shell::frmMDIParent>();
        if (width > 0 && height > 0)
            frame->resize(width, height);
        frame->show();
        if (activate) {
            QApplication::setActiveWindow(frame.get());
            if (!QTest::qWaitForWindowActive(frame.get(), testsupport::waitBoundMs(5000)))
                qWarning("frame window not active");
        }
    }
    void closeFrame()
    {
        frame.reset();
        settle();
    }
    // Without arguments the switch passes on the lasting ones, as the screens' own switches do.
    void openForm(const QString &form)
    {
        frame->changeForm(form, nullptr);
        settle();
    }
    void openForm(const QString &form, const screens::ScreenArgs &args)
    {
        frame->changeForm(form, nullptr, args);
        settle();
    }
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    QString current() const { return frame->currentFormName(); }
    template <typename S>
    S *screen() const { return qobject_cast<S *>(frame->currentScreen()); }
    // A control of the current screen by name; null when there is none.
    template <typename T>
    T *find(const QString &name) const
    {
        screens::Screen *s = frame->currentScreen();
        return s ? s->findChild<T *>(name) : nullptr;
    }
    // A control of the current screen, else of the frame (its menus and tool bar); the current
    // screen first, since an unloaded one may still await its deletion.
    template <typename T>
    T *findAnywhere(const QString &name) const
    {
        if (T *w = find<T>(name))
            return w;
        return frame ? frame->findChild<T *>(name) : nullptr;
    }
    // A control the test needs: the test fails where it is missing (see missingControl).
    template <typename T>
    T *need(const QString &name, const char *file, int line) const
    {
        T *w = find<T>(name);
        return w ? w : missingControl<T>(name, file, line);
    }
    // A picture of the frame (or of one widget) into the picture folder.
    void shot(const QString &name, QWidget *w = nullptr) const
    {
        QWidget *of = w ? w : static_cast<QWidget *>(frame.get());
        if (of)
            of->grab().save(shotDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    Data data;
    MsgBoxResponder boxes;
    std::unique_ptr<shell::frmMDIParent> frame;
};

// Clicks a button as the operator does: it must be shown and enabled. A radio button or check box
// answers on its indicator and caption only.
inline void click(QAbstractButton *b)
{
    QVERIFY(b);
    QVERIFY2(b->isVisible(), qPrintable(b->objectName()));
    QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
    if (qobject_cast<QRadioButton *>(b) || qobject_cast<QCheckBox *>(b))
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
    else
        QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace testsupport
