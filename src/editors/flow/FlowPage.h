#pragma once

#include "editors/flow/FlowDisplay.h"
#include "editors/flow/FlowLayout.h"

#include <QHash>
#include <QWidget>

class QPushButton;

namespace flow {

// One page of the call-flow screen (picFlow(n)), drawn from its layout table: the buttons and
// labels are widgets; the parts, lines and arrows are painted from the same table.
class FlowPage final : public QWidget {
    Q_OBJECT
public:
    FlowPage(int page, QWidget *parent);

    int page() const { return m_layout.page; }
    const PageLayout &layout() const { return m_layout; }
    // Shows the states of the display refresh.
    void apply(const BoxStates &states);
    const BoxStates &states() const { return m_states; }
    QWidget *control(const QString &key) const { return m_controls.value(key); }

signals:
    void boxClicked(const flow::BoxDef &box);
    void boxHovered(const flow::BoxDef &box);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool shown(const QString &key) const { return effectivelyVisible(m_layout, m_states, key); }
    const PageLayout &m_layout;
    BoxStates m_states;
    QHash<QString, QWidget *> m_controls;
    QHash<QObject *, const BoxDef *> m_boxOf;
};

// The style of a flow button in a colour (or the button face).
QString flowButtonStyle(const QColor &back, bool buttonFace);

} // namespace flow
