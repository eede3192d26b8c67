#include "platform/QtMessageBoxes.h"

#include "platform/MsgBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace platform {

namespace {

int runBox(const msgbox::Request &req)
{
    using namespace msgbox;
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(req.caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(req.text);
    switch (req.style & 0x70) {
    case Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Information:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    struct B {
        QMessageBox::StandardButton button;
        int answer;
    };
    QVector<B> buttons;
    switch (req.style & 7) {
    case OkCancel:
        buttons = {{QMessageBox::Ok, IdOk}, {QMessageBox::Cancel, IdCancel}};
        break;
    case AbortRetryIgnore:
        buttons = {{QMessageBox::Abort, IdAbort}, {QMessageBox::Retry, IdRetry}, {QMessageBox::Ignore, IdIgnore}};
        break;
    case YesNoCancel:
        buttons = {{QMessageBox::Yes, IdYes}, {QMessageBox::No, IdNo}, {QMessageBox::Cancel, IdCancel}};
        break;
    case YesNo:
        buttons = {{QMessageBox::Yes, IdYes}, {QMessageBox::No, IdNo}};
        break;
    case RetryCancel:
        buttons = {{QMessageBox::Retry, IdRetry}, {QMessageBox::Cancel, IdCancel}};
        break;
    default:
        buttons = {{QMessageBox::Ok, IdOk}};
        break;
    }
    QMessageBox::StandardButtons set;
    for (const B &b : buttons)
        set |= b.button;
    box.setStandardButtons(set);
    const int def = std::min(int(buttons.size()) - 1, (req.style & 0x300) >> 8);
    box.setDefaultButton(buttons.at(def).button);
    if (req.style & SystemModal)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const B &b : buttons)
        if (b.button == clicked)
            return b.answer;
    // Closed with Escape or the title bar: Cancel where there is one, else the only button.
    for (const B &b : buttons)
        if (b.answer == IdCancel || b.answer == IdNo)
            return b.answer;
    return buttons.first().answer;
}

} // namespace

void installQtMessageBoxes() { msgbox::setHandler(runBox); }

void setTwipsGeometry(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

} // namespace platform
