#include "shell/frmAbout.h"

#include "common/Globals.h"
#include "common/mdlHelpers.h"
#include "platform/QtMessageBoxes.h"
#include "screens/Artwork.h"
#include "shell/ShellServices.h"
#include "platform/TitleBar.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace shell {

namespace {

// The notice in its phrases: a line breaks only between two of them, never inside a word.
const char *const kDisclaimerPhrases[] = {
    "警告: ", "このソフトウェアは", "著作権法および", "国際条約により", "保護されています。",
    "このソフトウェアの", "全部または", "一部を", "無断で", "複製、", "配布、", "改変することは", "禁じられています。",
};

// Fills each line greedily. With a width of 100 and phrases 60, 30 and 20 wide, the first two
// share a line (90) and the third starts the next, since 110 is too wide.
template <size_t N>
QString breakBetweenPhrases(const char *const (&phrases)[N], const QFontMetrics &metrics, int width)
{
    // One empty line to begin with, so that lines.last() is valid for the first phrase.
    QStringList lines{QString()};
    for (const char *p : phrases) {
        const QString phrase = QString::fromUtf8(p);
        const QString longer = lines.last() + phrase;
        // An empty line takes its phrase whatever the width, so an overlong phrase gets a line of
        // its own. Trimming keeps a blank at the line's end from counting as width.
        if (lines.last().isEmpty() || metrics.horizontalAdvance(longer.trimmed()) <= width)
            lines.last() = longer;
        else
            lines << phrase;
    }
    for (QString &line : lines)
        line = line.trimmed();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

frmAbout::frmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    platform::setTitleBarBoxes(this, platform::TitleBox::Close);
    setWindowTitle(kProgramTitle + QStringLiteral("のﾊﾞｰｼﾞｮﾝ情報"));
    setFixedSize(platform::twips(5730), platform::twips(4395));

    auto *picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    platform::setTwipsGeometry(picIcon, 240, 240, 480, 480);
    picIcon->setPixmap(screens::artwork::logo(picIcon->width()));

    auto *lblTitle = new QLabel(kProgramTitle, this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    platform::setTwipsGeometry(lblTitle, 1050, 240, 3885, 480);
    QFont tf = lblTitle->font();
    tf.setBold(true);
    tf.setPointSize(12);
    lblTitle->setFont(tf);

    auto *lblVersion = new QLabel(gfnsGetVersion(), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    platform::setTwipsGeometry(lblVersion, 1050, 780, 3885, 225);
    // Raises the label when the font is taller than 225 twips, so the text is not clipped.
    lblVersion->setMinimumHeight(lblVersion->fontMetrics().height());

    auto *lblDescription = new QLabel(QString(), this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->move(platform::twips(1050), platform::twips(1125));

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    platform::setTwipsGeometry(line, 0, 1710, 5730, 45);

    auto *lblDisclaimer = new QLabel(this);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    platform::setTwipsGeometry(lblDisclaimer, 255, 1920, 5100, 1860);
    lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Must follow the geometry and alignment calls: the label's inner width decides the breaks.
    lblDisclaimer->setText(breakBetweenPhrases(kDisclaimerPhrases, lblDisclaimer->fontMetrics(),
                                               lblDisclaimer->contentsRect().width()));

    auto *cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    platform::setTwipsGeometry(cmdOK, 4200, 3840, 1380, 345);
    cmdOK->setToolTip(QStringLiteral("この画面を閉じます。"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace shell
