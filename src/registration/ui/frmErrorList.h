#pragma once

#include "registration/check/ErrList.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace registration::ui {

// The error list of the consistency check ("エラー一覧"): the findings sorted by level; a "警告"
// disables 次へ, so the write cannot go on.
class frmErrorList final : public QDialog {
    Q_OBJECT
public:
    explicit frmErrorList(QWidget *owner = nullptr);
    ~frmErrorList() override;
    frmErrorList(const frmErrorList &) = delete;
    frmErrorList &operator=(const frmErrorList &) = delete;

    // Fills the list (sorted, warnings first) and sets 次へ.
    void setFindings(const check::Findings &findings);
    // True when 次へ closed the screen; any other way out reads False.
    bool IsContinued() const { return m_continued; }

    // Runs the check on the working data: no finding, no screen and True; otherwise shows the
    // findings modally and returns the operator's answer. A data error is reported and reads False.
    static bool CheckDB2File(QWidget *owner);

    // Opens with its frame centred on its owner's frame, placed before it is mapped.
    void setVisible(bool visible) override;

protected:
    void reject() override;

private:
    void cmdNextClick();

    QLabel *m_lblHint = nullptr;
    QTreeWidget *m_lvwError = nullptr;
    QPushButton *m_cmdNext = nullptr;
    QPushButton *m_cmdBack = nullptr;
    QPushButton *m_cmdHelp = nullptr;
    bool m_continued = false;
};

// The consistency check before a write (frmErrorList::CheckDB2File): true when the write may go
// on. Tests replace it; empty puts the check back.
using RegistDataCheck = std::function<bool(QWidget *owner)>;
void setRegistDataCheck(RegistDataCheck check);
bool checkRegistData(QWidget *owner);

} // namespace registration::ui
