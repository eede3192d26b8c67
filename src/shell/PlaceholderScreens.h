#pragma once

// PLACEHOLDERS: the frame window, top screen and edit menu of the shell replace everything in
// this file. They exist so the program starts and ends as it will: the frame holds one screen,
// the top screen's exit button ends the program, the edit menu is reachable.

#include "shell/StartupScreens.h"

#include <QMainWindow>
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace shell::placeholder {

class frmMDIParent final : public QMainWindow {
    Q_OBJECT
public:
    frmMDIParent();
    void showScreen(QWidget *screen);
    QWidget *currentScreen() const { return centralWidget(); }
    void removeCloseMenu();
    bool closeMenuRemoved() const { return m_closeRemoved; }
    // Lets the next close through (the program's end).
    void allowClose() { m_ending = true; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_closeRemoved = false;
    bool m_ending = false;
};

// The top screen: its load deletes Work.dat; cmdEnd ends the program.
class frmMain final : public QWidget {
    Q_OBJECT
public:
    explicit frmMain(frmMDIParent *frame);

signals:
    void shown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void cmdEnd_Click();
    frmMDIParent *m_frame;
};

class frmEditMenu final : public QWidget {
    Q_OBJECT
public:
    frmEditMenu();
};

// The start-up screens the program uses until the shell's own arrive.
class PlaceholderStartupScreens final : public StartupScreens {
public:
    PlaceholderStartupScreens();
    ~PlaceholderStartupScreens() override;

    bool isMasterPassword() override { return false; }
    bool login() override { return false; }
    bool loadEditInfo(QString &pcFileName, QString &ivrName, QString &updateTime) override;
    void showFrame() override;
    void showTop() override;
    void showEditMenu() override;
    void removeCloseMenu() override;

    frmMDIParent *frame() const { return m_frame; }

private:
    QPointer<frmMDIParent> m_frame;
};

} // namespace shell::placeholder
