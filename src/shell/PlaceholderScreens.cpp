/*
 * Runs a minimal shell in which one frame window holds one screen, and PlaceholderStartupScreens
 * builds the frame when first needed and swaps screens into it. The frame refuses to close until
 * allowClose has been called, which the exit button and the destructor of
 * PlaceholderStartupScreens both do first. A closed frame deletes itself, so it is held through a
 * QPointer that then turns null. Showing the top screen and leaving through its button both remove
 * the working data file at gsWorkDatPath.
 */
#include "shell/PlaceholderScreens.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlEditInfo.h"
#include "devices/IVRListClass.h"
#include "platform/Database.h"
#include "shell/mdlMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell::placeholder {

frmMDIParent::frmMDIParent()
{
    setObjectName(QStringLiteral("frmMDIParent"));
    setWindowTitle(kProgramTitle);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(800, 600);
}

void frmMDIParent::showScreen(QWidget *screen)
{
    // Exactly one screen at a time: the previous one is unloaded.
    setCentralWidget(screen);
    screen->show();
}

void frmMDIParent::removeCloseMenu()
{
    m_closeRemoved = true;
    // Read before the flag changes, since afterwards isVisible would be false even for a window
    // that was on screen. A frame not yet shown stays hidden.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowCloseButtonHint, false); // changing flags hides the window
    if (visible)
        show();
}

void frmMDIParent::closeEvent(QCloseEvent *event)
{
    // The top screen's exit is the only way out.
    if (m_ending)
        event->accept();
    else
        event->ignore();
}

frmMain::frmMain(frmMDIParent *frame) : m_frame(frame)
{
    setObjectName(QStringLiteral("frmMain"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("RUD-9286"), this);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto *end = new QPushButton(QStringLiteral("終了"), this);
    end->setObjectName(QStringLiteral("cmdEnd"));
    layout->addWidget(end);
    layout->addStretch();
    connect(end, &QPushButton::clicked, this, &frmMain::cmdEnd_Click);
}

void frmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The working data belongs to an edit; none is in progress on the top screen.
    platform::removeDataFile(gsWorkDatPath);
    // Sent after the file is removed, so a directly connected slot runs with the working data
    // already gone.
    emit shown();
}

void frmMain::cmdEnd_Click()
{
    platform::removeDataFile(gsWorkDatPath);
    gclsIVRList.reset();
    if (m_frame) {
        // allowClose must come first, or closeEvent ignores the close. WA_DeleteOnClose leaves the
        // deletion to the event loop, so this screen, a child of the frame, survives the rest of
        // the slot.
        m_frame->allowClose();
        m_frame->close();
    }
    gsbReleaseAppMutex();
    QCoreApplication::quit();
}

frmEditMenu::frmEditMenu()
{
    setObjectName(QStringLiteral("frmEditMenu"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("編集メニュー"), this);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    layout->addStretch();
}

PlaceholderStartupScreens::PlaceholderStartupScreens() = default;

PlaceholderStartupScreens::~PlaceholderStartupScreens()
{
    // Null when the exit button has already closed and destroyed the frame.
    if (m_frame) {
        m_frame->allowClose();
        delete m_frame.data();
    }
}

bool PlaceholderStartupScreens::loadEditInfo(QString &pcFileName, QString &ivrName, QString &updateTime)
{
    return gfnfLoadEditInfo(pcFileName, ivrName, updateTime);
}

void PlaceholderStartupScreens::showFrame()
{
    if (!m_frame)
        m_frame = new frmMDIParent;
    m_frame->show();
}

void PlaceholderStartupScreens::showTop()
{
    showFrame();
    m_frame->showScreen(new frmMain(m_frame));
}

void PlaceholderStartupScreens::showEditMenu()
{
    showFrame();
    m_frame->showScreen(new frmEditMenu);
}

void PlaceholderStartupScreens::removeCloseMenu()
{
    if (m_frame)
        m_frame->removeCloseMenu();
}

} // namespace shell::placeholder
