/*
 * Holds the installed handler and a stack of open boxes, both shared by the whole process. show()
 * pushes an entry, lets the handler answer and removes the entry; meanwhile the handler can leave
 * a closing function through onWithdraw(), which withdraw() calls after setting the entry's flag.
 * This state has no lock, so the calls belong on one thread.
 */
#include "platform/MsgBox.h"

#include <QLoggingCategory>

#include <algorithm>
#include <vector>

Q_LOGGING_CATEGORY(lcMsgBox, "rud.msgbox")

namespace platform::msgbox {

namespace {
Handler &current()
{
    static Handler h;
    return h;
}

struct OpenBox {
    std::shared_ptr<bool> withdrawn = std::make_shared<bool>(false);
    std::function<void()> close;
};

std::vector<std::shared_ptr<OpenBox>> &openBoxes()
{
    static std::vector<std::shared_ptr<OpenBox>> boxes;
    return boxes;
}
} // namespace

int defaultAnswer(int style)
{
    const int buttons = style & 7;
    const int def = (style & 0x300) >> 8; // 0, 1 or 2
    // Style 308 is 256 + 48 + 4: row 4, column 1, so IdNo. Rows with fewer than three buttons
    // repeat their last answer.
    static const int answers[6][3] = {
        {IdOk, IdOk, IdOk},         {IdOk, IdCancel, IdCancel}, {IdAbort, IdRetry, IdIgnore},
        {IdYes, IdNo, IdCancel},    {IdYes, IdNo, IdNo},        {IdRetry, IdCancel, IdCancel},
    };
    if (buttons > 5)
        return IdOk;
    return answers[buttons][def];
}

int closedAnswer(int style)
{
    switch (style & 7) {
    case OkCancel:
    case YesNoCancel:
    case RetryCancel: return IdCancel;
    case YesNo: return IdNo;
    case AbortRetryIgnore: return IdAbort;
    default: return IdOk;
    }
}

int show(const QString &text, int style, const QString &caption)
{
    qCDebug(lcMsgBox).noquote() << "box shown:" << caption << text;
    auto box = std::make_shared<OpenBox>();
    // Listed before the handler runs, so that onWithdraw() and withdraw() can find this box.
    openBoxes().push_back(box);
    int answer = defaultAnswer(style);
    if (current())
        answer = current()(Request{text, style, caption, box->withdrawn});
    else
        qCWarning(lcMsgBox) << "no message box handler:" << caption << text;
    auto &boxes = openBoxes();
    boxes.erase(std::remove(boxes.begin(), boxes.end(), box), boxes.end());
    // A withdrawal overrides whatever the handler returned.
    return *box->withdrawn ? closedAnswer(style) : answer;
}

int openCount() { return int(openBoxes().size()); }

void withdraw(int depth)
{
    if (depth < 1 || depth > openCount())
        return;
    // Holding a reference keeps the entry alive even if show() drops it while close runs.
    const std::shared_ptr<OpenBox> box = openBoxes()[std::size_t(depth - 1)];
    if (*box->withdrawn)
        return;
    *box->withdrawn = true;
    if (box->close)
        box->close();
}

void onWithdraw(std::function<void()> close)
{
    // The last entry is the innermost box; an empty function clears its close.
    if (!openBoxes().empty())
        openBoxes().back()->close = std::move(close);
}

void setHandler(Handler handler) { current() = std::move(handler); }

Handler handler() { return current(); }

} // namespace platform::msgbox
