#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// Whole-number entry with a spin button. The number lives only as the text of txtNumeric, which is
// clamped to Min..Max after every change, typed, pasted, stepped or set.
class UcNumeric final : public QWidget {
    Q_OBJECT
public:
    explicit UcNumeric(QWidget *parent = nullptr);
    ~UcNumeric() override;
    UcNumeric(const UcNumeric &) = delete;
    UcNumeric &operator=(const UcNumeric &) = delete;

    qint32 Value() const;
    void setValue(qint32 v);
    qint32 Min() const { return m_min; }
    void setMin(qint32 v);
    qint32 Max() const { return m_max; }
    void setMax(qint32 v);
    bool Wrap() const { return m_wrap; }
    void setWrap(bool on) { m_wrap = on; }
    bool isEnabledFlag() const { return m_enabled; }
    void setEnabledFlag(bool on);
    bool BeepOn() const { return m_beepOn; }
    void setBeepOn(bool on) { m_beepOn = on; }
    bool FocusSel() const { return m_focusSel; }
    void setFocusSel(bool on) { m_focusSel = on; }
    QString ToolText() const;
    void setToolText(const QString &text);
    // The colours of the text box itself.
    QColor BackColor() const;
    void setBackColor(const QColor &c);
    QColor ForeColor() const;
    void setForeColor(const QColor &c);
    QFont Font() const;
    void setFont(const QFont &f);
    // 0 no border, 1 fixed single.
    int BorderStyle() const;
    void setBorderStyle(int style);

    void Refresh();
    void SetFocus();
    // The spin button's arrows.
    void stepUp();
    void stepDown();

    QLineEdit *textBox() const { return m_txtNumeric; }
    QWidget *spinButton() const { return m_updNumeric; }

signals:
    void Click();
    void DblClick();
    void KeyDown(int &KeyCode, int &Shift);
    void KeyPress(int &KeyAscii);
    void KeyUp(int &KeyCode, int &Shift);
    void MouseDown(int &Button, int &Shift, float &X, float &Y);
    void MouseMove(int &Button, int &Shift, float &X, float &Y);
    void MouseUp(int &Button, int &Shift, float &X, float &Y);
    void Change();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void txtNumeric_Change();
    void step(int delta);

    QLineEdit *m_txtNumeric;
    QWidget *m_updNumeric;
    QToolButton *m_up;
    QToolButton *m_down;
    qint32 m_min = 0;
    qint32 m_max = 10;
    bool m_wrap = false;
    bool m_enabled = true;
    bool m_beepOn = true;
    bool m_focusSel = true;
    bool m_busy = false;
};

namespace common_ui {
// What the controls' key and mouse events carry. The key code (KeyDown/KeyUp): a digit or letter
// key its character, Backspace 8, Tab 9, Return 13, Shift 16, Ctrl 17, Esc 27, Space 32, End 35,
// Home 36, the arrows 37-40 (left, up, right, down), Delete 46, any other key 0.
int keyCode(int qtKey);
// The modifier mask (Shift): Shift 1, Ctrl 2, Alt 4, added together.
int modifierMask(Qt::KeyboardModifiers m);
// The mouse button mask (Button): left 1, right 2, middle 4, added together.
int mouseButtonMask(Qt::MouseButtons b);
} // namespace common_ui
