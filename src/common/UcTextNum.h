/*
 * A widget around a single line edit whose text is the value: setValue writes the text, Value
 * parses it back, and a private handler corrects it before Change is raised. The setters for
 * range, beep and selection only store what the next change or focus entry reads.
 */
#pragma once

#include <QWidget>

class QLineEdit;

// Whole-number entry without a spin button; every key reaches the text, which is clamped to
// Min..Max after every change.
class UcTextNum final : public QWidget {
    Q_OBJECT
public:
    explicit UcTextNum(QWidget *parent = nullptr);
    ~UcTextNum() override;
    UcTextNum(const UcTextNum &) = delete;
    UcTextNum &operator=(const UcTextNum &) = delete;

    qint16 Value() const;
    void setValue(qint16 v);
    qint16 Min() const { return m_min; }
    void setMin(qint16 v) { m_min = v; }
    qint16 Max() const { return m_max; }
    void setMax(qint16 v) { m_max = v; }
    bool BeepOn() const { return m_beepOn; }
    void setBeepOn(bool on) { m_beepOn = on; }
    bool SelFocus() const { return m_selFocus; }
    void setSelFocus(bool on) { m_selFocus = on; }
    QString ToolTipText() const;
    void setToolTipText(const QString &text);

    QLineEdit *textBox() const { return m_txtNumeric; }

signals:
    void Change();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void txtNumeric_Change();

    QLineEdit *m_txtNumeric;
    qint16 m_min = 0;
    qint16 m_max = 10;
    bool m_beepOn = true;
    bool m_selFocus = true;
    // True while the clamp rewrites the text, so that the nested change is ignored.
    bool m_busy = false;
};
