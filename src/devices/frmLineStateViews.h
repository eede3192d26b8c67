#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;

namespace devices {

// The 24 lines over the whole screen, for watching from a distance.
class frmLineStateOnly final : public QDialog {
    Q_OBJECT
public:
    explicit frmLineStateOnly(QWidget *monitor);
    void setStateIcon(int line, int bigIndex);
    void setBoxColor(int line, const QColor &color);
    // No blink: the state icon shows, both blink icons hide.
    void showStateOnly(int line);
    // One blink step: the state icon and the grey (ringing) or red (hold) icon take turns.
    void swapBlink(int line, bool ringing);
    bool blinkIconVisible(int line, bool ringing) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutLines();
    std::array<QLabel *, 24> m_back{};
    std::array<QLabel *, 24> m_name{};
    std::array<QLabel *, 24> m_state{};
    std::array<QLabel *, 24> m_gray{};
    std::array<QLabel *, 24> m_red{};
    std::array<QWidget *, 6> m_lines{};
    QPushButton *m_cmdBack = nullptr;
};

// The legend of the line icons.
class frmLineStateExplain final : public QDialog {
    Q_OBJECT
public:
    explicit frmLineStateExplain(QWidget *monitor);
    // Shows the legend at (150, 150) twips in front.
    void showAt150();
    void blink(int ringSmall, int holdSmall, const QColor &oldest);

private:
    std::array<QLabel *, 7> m_icon{};
    QLabel *m_oldest = nullptr;
};

} // namespace devices
