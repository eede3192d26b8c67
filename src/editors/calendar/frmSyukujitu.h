#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class UcNumeric;

namespace platform {
class Database;
}
namespace common_ui {
class SpreadGrid;
}

// The holiday editor: the holiday rules of the working data (at most 25), the default list of
// the template and its printout. Every change is written at once.
class frmSyukujitu final : public QDialog {
    Q_OBJECT
public:
    // Shows the editor modally on db (the holiday schedule screen's connection).
    static void showModal(platform::Database &db, QWidget *parent);

    frmSyukujitu(platform::Database &db, QWidget *parent);
    ~frmSyukujitu() override;
    frmSyukujitu(const frmSyukujitu &) = delete;
    frmSyukujitu &operator=(const frmSyukujitu &) = delete;

    int currentRow() const { return m_row; }
    // Makes a row (1-25) the current one and loads it into the inputs.
    void setCurrentRow(int row);

    // Opens with its frame centred on its owner's frame, placed before it is mapped.
    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void psbLoadSyukujituList();
    void loadRow();
    void kindChosen();
    void monthChanged();
    void nameEdited();
    void cmdSetClick();
    void cmdDeleteClick();
    void cmdReadMasterClick();
    void cmdSaveMasterClick();
    void psbPrintSyukujitu();
    void psbSetFormEnabled(bool enabled);

    platform::Database &m_db;
    int m_row = 0;
    int m_keptMonth = 0;
    int m_keptCode = 0;
    common_ui::SpreadGrid *m_sstSyukujitu = nullptr;
    QLineEdit *m_txtComment = nullptr;
    UcNumeric *m_unmMonth = nullptr;
    UcNumeric *m_unmDay = nullptr;
    QRadioButton *m_optSyukujitu[2] = {};
    QComboBox *m_cboWeekNo = nullptr;
    QComboBox *m_cboWeek = nullptr;
    QPushButton *m_cmdSet = nullptr;
    QPushButton *m_cmdDelete = nullptr;
    QPushButton *m_cmdReadMaster = nullptr;
    QPushButton *m_cmdSaveMaster = nullptr;
    QPushButton *m_cmdPrint = nullptr;
    QPushButton *m_cmdHelp = nullptr;
    QPushButton *m_cmdBack = nullptr;
    QLabel *m_lblSyukujituNo = nullptr;
};
