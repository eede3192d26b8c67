#pragma once

#include <QString>

#include <functional>

namespace collector {

// The operation log of the main window: lines end with CR LF, each begins with the date and time
// of its first text, and at most 800 displayed lines stay (the oldest go first). Widget-free: the
// window tells it how many displayed lines a text line takes in the box (wrapping).
class AutoLog final {
public:
    static constexpr int kMaxLines = 800;
    using Measure = std::function<int(const QString &line)>;

    void setMeasure(Measure measure) { m_measure = std::move(measure); }
    void clear() { m_text.clear(); }
    // Text continues an open line, or begins a new one with the date and time; endLine closes it.
    void WriteLog(const QString &text, bool endLine);
    const QString &text() const { return m_text; }
    // Displayed lines, the empty one after a final CR LF included.
    int displayedLines() const;

private:
    int linesOf(const QString &line) const { return m_measure ? qMax(1, m_measure(line)) : 1; }
    QString m_text;
    Measure m_measure;
};

} // namespace collector
