#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// Whether an existing file may be overwritten (with a choice for all further files). Used only
// through gfniAskOverwriteMessage.
class frmOverwrite final : public QDialog {
    Q_OBJECT
public:
    explicit frmOverwrite(QWidget *parent = nullptr);
    ~frmOverwrite() override;
    frmOverwrite(const frmOverwrite &) = delete;
    frmOverwrite &operator=(const frmOverwrite &) = delete;

    // Placed on the window it belongs to, at its final size, before it is shown.
    void setVisible(bool visible) override;

    QString ExistFile;
    QString OverwriteFile;
    int Answer = 0;

    void Form_Load();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void answer(int a);

    QLabel *m_imgIcon;
    QLabel *m_lblExplain;
    QPushButton *m_cmdYes;
    QPushButton *m_cmdYesAll;
    QPushButton *m_cmdNo;
    QPushButton *m_cmdCancel;
};
