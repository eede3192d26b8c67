#pragma once

#include "common/mdlPath.h"

#include <QStringList>
#include <QVector>

#include <deque>

namespace testsupport {

// Answers the file and folder pickers in turn (an empty answer is a cancel) and records each request.
// With no scripted answer left, the picker is cancelled.
class PickerResponder {
public:
    PickerResponder()
    {
        common::setPickerHandler([this](const common::PickerRequest &r) {
            m_asked.push_back(r);
            if (m_answers.empty())
                return QString();
            const QString a = m_answers.front();
            m_answers.pop_front();
            return a;
        });
    }
    ~PickerResponder() { common::setPickerHandler({}); }
    PickerResponder(const PickerResponder &) = delete;
    PickerResponder &operator=(const PickerResponder &) = delete;

    void answer(const QString &path) { m_answers.push_back(path); }
    const QVector<common::PickerRequest> &asked() const { return m_asked; }

private:
    std::deque<QString> m_answers;
    QVector<common::PickerRequest> m_asked;
};

} // namespace testsupport
