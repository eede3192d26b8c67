#pragma once

#include <QDialog>

namespace shell {

// Version information of the program.
class frmAbout final : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);
};

} // namespace shell
