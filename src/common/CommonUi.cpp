#include "common/CommonUi.h"

#include "common/frmModelessMsgBox.h"
#include "common/frmOverwrite.h"
#include "common/frmProgress.h"
#include "common/mdlModelessMsg.h"
#include "common/mdlPath.h"
#include "common/mdlSound.h"
#include "common/mdlWindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QPainter>
#include <QPointer>
#include <QSoundEffect>
#include <QStyle>
#include <QUrl>

namespace common_ui {

namespace {

class QtSoundOutput final : public common::SoundOutput {
public:
    void playLoop(const QString &wavPath) override
    {
        m_effect.stop();
        m_effect.setSource(QUrl::fromLocalFile(wavPath));
        m_effect.setLoopCount(QSoundEffect::Infinite);
        m_effect.play();
    }
    void stop() override { m_effect.stop(); }
    void beep() override { QApplication::beep(); }

private:
    QSoundEffect m_effect;
};

QWidget *ownerWidget(QObject *owner)
{
    if (auto *w = qobject_cast<QWidget *>(owner))
        return w;
    return QApplication::activeWindow();
}

QString runPicker(const common::PickerRequest &r)
{
    QWidget *owner = ownerWidget(r.owner);
    if (r.kind == common::PickerRequest::Folder)
        return QFileDialog::getExistingDirectory(owner, r.title, r.startFolder);
    return QFileDialog::getOpenFileName(owner, r.title, r.startFolder, r.filterDescription);
}

QPointer<frmModelessMsgBox> g_box;
int g_lastResult = 0;

int runModelessBox(const common::ModelessMsgRequest &r)
{
    delete g_box; // a box left loaded by an earlier use
    g_box = new frmModelessMsgBox(QApplication::activeWindow());
    g_box->Result = g_lastResult;
    g_box->Prompt = r.prompt;
    g_box->TiTle = r.title;
    g_box->MsgIcon = r.icon;
    g_box->ButtonStyle = r.buttonStyle;
    g_box->PlayAlarm = r.playAlarm;
    if (r.nothingCh)
        g_box->NothingCh = r.nothingCh;
    g_box->Form_Load();
    g_box->exec();
    int result = g_lastResult;
    if (g_box) {
        result = g_box->Result;
        g_box->Form_Unload();
        delete g_box;
    }
    g_lastResult = result;
    return result;
}

int runOverwrite(const QString &existFile, const QString &overwriteFile)
{
    frmOverwrite box(QApplication::activeWindow());
    box.OverwriteFile = overwriteFile;
    box.ExistFile = existFile;
    box.Form_Load();
    box.exec();
    return box.Answer;
}

} // namespace

void installCommonUi()
{
    common::setSoundOutput(std::make_unique<QtSoundOutput>());
    common::setPickerHandler(runPicker);
    common::setModelessMsgHandler(runModelessBox);
    common::setOverwriteHandler(runOverwrite);
    installProgressWindow();
}

QPixmap iconImage(int image)
{
    QStyle::StandardPixmap sp;
    switch (image) {
    case 1:
        sp = QStyle::SP_MessageBoxInformation;
        break;
    case 2:
        sp = QStyle::SP_MessageBoxQuestion;
        break;
    case 3:
        sp = QStyle::SP_MessageBoxWarning;
        break;
    case 4:
        sp = QStyle::SP_MessageBoxCritical;
        break;
    default:
        return QPixmap();
    }
    return QApplication::style()->standardIcon(sp).pixmap(32, 32);
}

QIcon noRecordingMark()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 220, 0));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(3, 3, 10, 10), 2, 2);
    p.setPen(QPen(QColor(220, 0, 0), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    return QIcon(pm);
}

} // namespace common_ui
