#pragma once

#include "screens/Screen.h"

class QLabel;
class QPushButton;

namespace shell {

// Stands in for a screen of a later part of the program: names the screen in the operator's words and leads
// back to the screen it came from.
class frmStandIn final : public screens::Screen {
    Q_OBJECT
public:
    explicit frmStandIn(const QString &screenName, const screens::ScreenArgs &args = {});
    // "<the screen in the operator's words>（準備中）"
    static QString caption(const QString &screenName);
    void setBackForm(const QString &name) override { m_backForm = name; }
    QString backForm() const { return m_backForm; }

private:
    void back();
    QString m_backForm;
    QLabel *m_label;
    QPushButton *m_back;
};

} // namespace shell
