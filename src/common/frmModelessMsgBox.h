#pragma once

#include <QDialog>
#include <QVector>

#include <optional>

class QLabel;
class QPushButton;
class QTreeWidget;
class QWidget;

// The program's own message box: four button sets, an optional looping alarm and an optional list
// of channels without recording. Used only through gfniModelessMsg.
class frmModelessMsgBox final : public QDialog {
    Q_OBJECT
public:
    explicit frmModelessMsgBox(QWidget *parent = nullptr);
    ~frmModelessMsgBox() override;
    frmModelessMsgBox(const frmModelessMsgBox &) = delete;
    frmModelessMsgBox &operator=(const frmModelessMsgBox &) = delete;

    // Placed on the window it belongs to, at its final size, before it is shown.
    void setVisible(bool visible) override;

    QString Prompt;
    QString TiTle;
    int MsgIcon = 0;
    int ButtonStyle = 0;
    bool PlayAlarm = false;
    std::optional<QVector<bool>> NothingCh;
    int Result = 0;

    // Applies the members to the controls (the box's load).
    void Form_Load();
    // Resets the members as the box's unload did; Result keeps its value.
    void Form_Unload();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void answer(int result);
    bool buttonShown(QPushButton *b) const;

    QLabel *m_imgIcon;
    QLabel *m_lblCaption;
    QPushButton *m_cmdOK;
    QWidget *m_fraOKCancel;
    QPushButton *m_cmdStop;
    QPushButton *m_cmdClose;
    QWidget *m_fraYesNo;
    QPushButton *m_cmdYes;
    QPushButton *m_cmdNo;
    QWidget *m_fraYesNoCancel;
    QPushButton *m_cmdMake;
    QPushButton *m_cmdDelete;
    QPushButton *m_cmdCancel;
    QTreeWidget *m_lvwError;
};
