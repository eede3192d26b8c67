/*
 * Asks whether an existing file may be overwritten and hands the reply back as a number. The
 * caller sets ExistFile and then runs Form_Load, which builds the question from it. A click, or a
 * plain Y, N or A key caught by eventFilter, ends in answer(), which stores the number and closes
 * the dialog with the same result code.
 */
#include "common/frmOverwrite.h"

#include "common/CommonUi.h"
#include "common/Globals.h"
#include "platform/QtMessageBoxes.h"
#include "platform/TitleBar.h"
#include "platform/WindowOwner.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

using platform::setTwipsGeometry;
using platform::twips;

frmOverwrite::frmOverwrite(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmOverwrite"));
    platform::setTitleBarBoxes(this, {});
    setWindowTitle(kProgramTitle);
    setFixedSize(twips(8310), twips(1635));

    m_imgIcon = new QLabel(this);
    m_imgIcon->setObjectName(QStringLiteral("imgIcon"));
    setTwipsGeometry(m_imgIcon, 360, 240, 480, 480);
    m_imgIcon->setPixmap(common_ui::iconImage(3).scaled(m_imgIcon->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));

    m_lblExplain = new QLabel(this);
    m_lblExplain->setObjectName(QStringLiteral("lblExplain"));
    m_lblExplain->setTextFormat(Qt::PlainText);
    m_lblExplain->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTwipsGeometry(m_lblExplain, 1080, 360, 6855, 495);

    const auto button = [this](const char *name, const QString &text, int left) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(true);
        setTwipsGeometry(b, left, 1080, 1695, 375);
        // Key presses reach the focused button before the dialog, so the filter sits on the
        // buttons as well as on the dialog itself.
        b->installEventFilter(this);
        return b;
    };
    m_cmdYes = button("cmdYes", QStringLiteral("はい(&Y)"), 600);
    m_cmdYesAll = button("cmdYesAll", QStringLiteral("すべて上書き(&A)"), 2520);
    m_cmdNo = button("cmdNo", QStringLiteral("いいえ(&N)"), 4440);
    m_cmdCancel = button("cmdCancel", QStringLiteral("キャンセル"), 6360);
    installEventFilter(this);

    // The numbers do not follow the buttons from left to right: the second button, for overwriting
    // all, answers 3 and the third one, for no, answers 2.
    connect(m_cmdYes, &QPushButton::clicked, this, [this] { answer(1); });
    connect(m_cmdNo, &QPushButton::clicked, this, [this] { answer(2); });
    connect(m_cmdYesAll, &QPushButton::clicked, this, [this] { answer(3); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { answer(4); });
}

frmOverwrite::~frmOverwrite() = default;

void frmOverwrite::Form_Load()
{
    m_lblExplain->setText(QStringLiteral("このフォルダには既に ' ") + ExistFile + QStringLiteral("' ファイルが存在します。")
                          + QStringLiteral("\n") + QStringLiteral("上書きしますか？"));
    m_cmdYes->setFocus();
    m_cmdYes->setDefault(true);
}

bool frmOverwrite::eventFilter(QObject *watched, QEvent *event)
{
    // Modifiers are not looked at, so the bare letter works without Alt. Returning true consumes
    // the key.
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Y:
            m_cmdYes->click();
            return true;
        case Qt::Key_N:
            m_cmdNo->click();
            return true;
        case Qt::Key_A:
            m_cmdYesAll->click();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// No key answers Cancel and there is no control menu.
void frmOverwrite::reject() {}

void frmOverwrite::answer(int a)
{
    // Set before done(), which ends a modal run, so a caller resuming from exec() finds it filled.
    // Until a button is pressed it stays 0.
    Answer = a;
    done(a);
}

void frmOverwrite::setVisible(bool visible)
{
    if (platform::placeBeforeShow(this, visible))
        QDialog::setVisible(visible);
}
