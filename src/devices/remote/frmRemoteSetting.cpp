/*
 * Builds a dialog of dialing settings and moves their values between its controls and a
 * RemoteDialSettings. The constructor lays out one caption and one control group per grid row,
 * then loads the default values, so the controls hold a defined state before the owner calls load.
 * The owner later collects the values with readInto. Closing through the button or the window
 * frame runs the handler given to setStoreHandler, if there is one. Numeric settings live in a
 * spin box paired with a text box: the spinner holds the value that is read back, and the text box
 * shows it and accepts typing.
 */
#include "devices/remote/frmRemoteSetting.h"

#include "common/mdlMessage.h"
#include "common/mdlWindow.h"
#include "platform/MsgBox.h"
#include "platform/WindowOwner.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace remotelink::ui {

namespace {
// Selects the button whose id is index. An index without a button, such as 7 in a group of four or
// -1, clears the selection, and checkedId() then returns -1.
void setChecked(QButtonGroup *g, int index)
{
    if (QAbstractButton *b = g->button(index)) {
        b->setChecked(true);
        return;
    }
    // No button selected.
    g->setExclusive(false);
    // An exclusive group refuses to uncheck its checked button, so this loop works only while
    // exclusivity is off; it is restored afterwards so that clicks again leave one choice.
    for (QAbstractButton *b : g->buttons())
        b->setChecked(false);
    g->setExclusive(true);
}
} // namespace

// The base call that really shows or hides the window runs only when placeBeforeShow returns true.
void frmRemoteSetting::setVisible(bool visible)
{
    if (platform::placeBeforeShow(this, visible))
        QDialog::setVisible(visible);
}

frmRemoteSetting::frmRemoteSetting(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRemoteSetting"));
    setWindowTitle(QStringLiteral("リモートモデム設定"));
    setModal(true);
    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(12);
    // The row shared by a caption and its control. caption() leaves it unchanged; place() or the
    // row++ in a group() or spin() call advances it after use. Each caption must therefore come
    // before its control, and each control must advance the row once, or later rows overlap.
    int row = 0;
    auto caption = [&](const QString &text) {
        auto *l = new QLabel(text, this);
        grid->addWidget(l, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    };
    auto place = [&](QWidget *w) { grid->addWidget(w, row++, 1); };

    caption(QStringLiteral("回線種別："));
    // The position of a caption in the list is the stored value: here 0 is "20PPS" and 1 is "PB".
    // Reordering or inserting captions changes the meaning of settings already saved.
    m_optLineType = group("optLineType", {QStringLiteral("20PPS"), QStringLiteral("PB")}, row++);
    caption(QStringLiteral("ダイヤルトーン検出："));
    m_optDialToneFind = group("optDialToneFind", {QStringLiteral("検出しない　　　　　　(3.1秒後ﾀﾞｲﾔﾙ発信)"), QStringLiteral("検出あり")}, row++);
    caption(QStringLiteral("ﾀﾞｲﾔﾙﾄｰﾝOFFﾃﾞｨﾚｲ時間："));
    m_optDialToneOffDelay = group("optDialToneOffDelay", {QStringLiteral("200ms"), QStringLiteral("300ms"), QStringLiteral("400ms"), QStringLiteral("500ms")}, row++);
    caption(QStringLiteral("ベル検出　OFF確定時間："));
    m_optBellOffTime = group("optBellOffTime", {QStringLiteral("2.5秒"), QStringLiteral("3.0秒"), QStringLiteral("3.5秒"), QStringLiteral("4.0秒")}, row++);
    caption(QStringLiteral("終話検出ディレイ："));
    m_optEndDelay = group("optEndDelay", {QStringLiteral("1秒"), QStringLiteral("2秒"), QStringLiteral("3秒")}, row++);
    caption(QStringLiteral("Busy検出モード："));
    m_optBusyFindMode = group("optBusyFindMode", {QStringLiteral("1秒周期"), QStringLiteral("周期性　　　　　　　(0.2秒～2秒)")}, row++);
    caption(QStringLiteral("Busy検出　ONﾃﾞｨﾚｲ："));
    // The spinner index (3 here, then 0, 1 and 2) only forms the object name udnFreeRange_n; it
    // does not follow the row order.
    m_busyOn = spin("txtBusyOnDelay", 3, kBusyDelayRange, row++, false);
    caption(QStringLiteral("Busy検出　OFFﾃﾞｨﾚｲ(ML7020)："));
    m_busyOff = spin("txtBusyOffDelay", 0, kBusyDelayRange, row++, false);
    caption(QStringLiteral("CPC検出："));
    m_chkFindCPC = new QCheckBox(QStringLiteral("検出する"), this);
    m_chkFindCPC->setObjectName(QStringLiteral("chkFindCPC"));
    place(m_chkFindCPC);
    caption(QStringLiteral("終話検出　極性判定："));
    m_chkFindReverse = new QCheckBox(QStringLiteral("検出する"), this);
    m_chkFindReverse->setObjectName(QStringLiteral("chkFindReverse"));
    place(m_chkFindReverse);
    caption(QStringLiteral("相手応答検出："));
    m_optAnswerFindMode = group("optAnswerFindMode", {QStringLiteral("しない"), QStringLiteral("極性反転"), QStringLiteral("音声検出")}, row++);
    caption(QStringLiteral("相手応答音声検出時間："));
    m_voiceFind = spin("txtVoiceFindTime", 1, kVoiceFindRange, row++, true);
    caption(QStringLiteral("相手応答検出OFFﾃﾞｨﾚｲ時間："));
    m_findOff = spin("txtFindOffDelayTime", 2, kFindOffDelayRange, row++, true);
    caption(QStringLiteral("相手応答検出　音声検出回数："));
    m_optVoiceFindCount = group("optVoiceFindCount", {QStringLiteral("1回"), QStringLiteral("2回"), QStringLiteral("3回"), QStringLiteral("4回")}, row++);
    caption(QStringLiteral("ﾘﾓｰﾄ信号送出ﾃﾞｨﾚｲ時間："));
    m_optRemoteDelayTime = group("optRemoteDelayTime", {QStringLiteral("1秒"), QStringLiteral("2秒"), QStringLiteral("3秒"), QStringLiteral("4秒")}, row++);
    caption(QStringLiteral("モデム入力信号切替："));
    m_optMODEMSignal = group("optMODEMSignal", {QStringLiteral("ML7020-LI1"), QStringLiteral("ML7020-LI2")}, row++);

    auto *buttons = new QHBoxLayout;
    auto *cmdInit = new QPushButton(QStringLiteral("初期値に戻す"), this);
    cmdInit->setObjectName(QStringLiteral("cmdInitSetting"));
    auto *cmdClose = new QPushButton(QStringLiteral("閉じる"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdInit->setMinimumWidth(120);
    cmdClose->setMinimumWidth(120);
    buttons->addStretch();
    buttons->addWidget(cmdInit);
    buttons->addWidget(cmdClose);
    grid->addLayout(buttons, row, 0, 1, 2);

    connect(cmdInit, &QPushButton::clicked, this, [this] {
        if (gfniShowMsg(QStringLiteral("全ての設定を初期値に戻しますか？"), platform::msgbox::YesNo | platform::msgbox::Exclamation)
            == platform::msgbox::IdYes)
            InitSetting();
    });
    connect(cmdClose, &QPushButton::clicked, this, &frmRemoteSetting::closeClicked);
    // Must come after every control has been created, since load() uses all of them.
    load(RemoteDialSettings());
}

frmRemoteSetting::~frmRemoteSetting() = default;

// Makes a row of radio buttons in column 1 and returns their group, whose ids are the caption
// positions from 0. Buttons are named after the group, such as optLineType_0.
QButtonGroup *frmRemoteSetting::group(const char *name, const QStringList &captions, int row, int)
{
    auto *g = new QButtonGroup(this);
    g->setObjectName(QLatin1String(name));
    auto *box = new QWidget(this);
    auto *lay = new QHBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new QRadioButton(captions.at(i), box);
        b->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
        // The explicit id is what load() and checkedId() rely on; without it Qt assigns negative
        // ids.
        g->addButton(b, i);
        lay->addWidget(b);
    }
    lay->addStretch();
    // The cast holds because the constructor installs a QGridLayout on the dialog before it calls
    // group() or spin().
    static_cast<QGridLayout *>(layout())->addWidget(box, row, 1);
    return g;
}

// Builds a text box with a narrow spinner beside it. Spinner changes flow to the box through
// valueChanged; typed text flows back through eventFilter and valueBoxLeft when the box loses
// focus.
frmRemoteSetting::Spin frmRemoteSetting::spin(const char *boxName, int spinnerIndex, SpinRange range, int row, bool unit)
{
    auto *w = new QWidget(this);
    auto *lay = new QHBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    Spin s;
    s.box = new QLineEdit(w);
    s.box->setObjectName(QLatin1String(boxName));
    limitBoxChars(s.box, 3);
    s.box->setFixedWidth(48);
    s.box->setAlignment(Qt::AlignRight);
    s.spinner = new QSpinBox(w);
    s.spinner->setObjectName(QStringLiteral("udnFreeRange_%1").arg(spinnerIndex));
    s.spinner->setRange(range.min, range.max);
    s.spinner->setSingleStep(1);
    // Only the arrows of the spinner show; its value is what counts, the box shows it.
    s.spinner->setFixedWidth(18);
    s.spinner->setFocusPolicy(Qt::NoFocus);
    lay->addWidget(s.box);
    lay->addWidget(s.spinner);
    if (unit)
        lay->addWidget(new QLabel(QStringLiteral(" ms"), w));
    lay->addStretch();
    static_cast<QGridLayout *>(layout())->addWidget(w, row, 1);
    QLineEdit *box = s.box;
    // valueChanged fires only when the number differs, so code that sets a value must also write
    // the box itself.
    connect(s.spinner, &QSpinBox::valueChanged, box, [box](int v) { box->setText(QString::number(v)); });
    box->installEventFilter(this);
    return s;
}

// Commits a number box when it loses focus. The event is still passed on, so the box does its own
// focus handling.
bool frmRemoteSetting::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut)
        for (const Spin &s : {m_busyOn, m_busyOff, m_voiceFind, m_findOff})
            if (watched == s.box)
                valueBoxLeft(s);
    return QDialog::eventFilter(watched, event);
}

// Takes over typed text if it is a whole number within the spinner's range; otherwise the last
// valid value returns. With a range of 1 to 100 and a current value of 40, "250", "abc" or an
// empty box goes back to 40, while "50" is accepted.
void frmRemoteSetting::valueBoxLeft(const Spin &s)
{
    bool ok = false;
    const int v = s.box->text().trimmed().toInt(&ok);
    // The range is tested first because setValue would otherwise clamp 250 to 100 instead of
    // keeping 40.
    if (ok && v >= s.spinner->minimum() && v <= s.spinner->maximum())
        s.spinner->setValue(v);
    // Also normalizes accepted text: "05" typed over a value of 5 changes nothing in the spinner,
    // so only this line turns it into "5".
    s.box->setText(QString::number(s.spinner->value()));
}

void frmRemoteSetting::load(const RemoteDialSettings &s)
{
    setChecked(m_optLineType, s.lineType);
    setChecked(m_optDialToneFind, s.dialToneFind);
    setChecked(m_optDialToneOffDelay, s.dialToneOffDelay);
    setChecked(m_optBellOffTime, s.bellOffTime);
    setChecked(m_optEndDelay, s.endDelay);
    setChecked(m_optBusyFindMode, s.busyFindMode);
    setChecked(m_optAnswerFindMode, s.answerFindMode);
    setChecked(m_optVoiceFindCount, s.voiceFindCount);
    setChecked(m_optRemoteDelayTime, s.remoteDelayTime);
    setChecked(m_optMODEMSignal, s.modemSignal);
    const std::pair<const Spin *, int> spins[] = {{&m_busyOn, s.busyOnDelay}, {&m_busyOff, s.busyOffDelay}, {&m_voiceFind, s.voiceFindTime}, {&m_findOff, s.findOffDelayTime}};
    for (auto [sp, v] : spins) {
        // setValue clamps to the spinner's range, so the box is filled from the spinner and not
        // from v. Writing it here also covers a value equal to the current one, which sends no
        // signal and would leave the box empty on the first load.
        sp->spinner->setValue(v);
        sp->box->setText(QString::number(sp->spinner->value()));
    }
    m_chkFindCPC->setChecked(s.findCPC);
    m_chkFindReverse->setChecked(s.findReverse);
}

// Numbers come from the spinners, not the text boxes, so they are always within range. A radio
// group without a selection yields -1, which load() turns back into no selection.
void frmRemoteSetting::readInto(RemoteDialSettings &s) const
{
    s.lineType = m_optLineType->checkedId();
    s.dialToneFind = m_optDialToneFind->checkedId();
    s.dialToneOffDelay = m_optDialToneOffDelay->checkedId();
    s.bellOffTime = m_optBellOffTime->checkedId();
    s.endDelay = m_optEndDelay->checkedId();
    s.busyFindMode = m_optBusyFindMode->checkedId();
    s.answerFindMode = m_optAnswerFindMode->checkedId();
    s.voiceFindCount = m_optVoiceFindCount->checkedId();
    s.remoteDelayTime = m_optRemoteDelayTime->checkedId();
    s.modemSignal = m_optMODEMSignal->checkedId();
    s.busyOnDelay = m_busyOn.spinner->value();
    s.busyOffDelay = m_busyOff.spinner->value();
    s.voiceFindTime = m_voiceFind.spinner->value();
    s.findOffDelayTime = m_findOff.spinner->value();
    s.findCPC = m_chkFindCPC->isChecked();
    s.findReverse = m_chkFindReverse->isChecked();
}

void frmRemoteSetting::InitSetting() { load(RemoteDialSettings()); }

void frmRemoteSetting::closeClicked()
{
    // Stores before the dialog is hidden; without a handler, closing stores nothing.
    if (m_store)
        m_store();
    hide();
    if (isModal())
        done(QDialog::Accepted);
}

void frmRemoteSetting::closeEvent(QCloseEvent *event)
{
    // The close box stores like "閉じる" and keeps the values for the next showing.
    if (m_store)
        m_store();
    // For a visible dialog the base class ends with Rejected, while "閉じる" ends with Accepted. Both
    // have stored by then, so the result code does not tell whether values were kept.
    QDialog::closeEvent(event);
}

} // namespace remotelink::ui
