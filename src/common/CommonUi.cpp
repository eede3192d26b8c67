#include "common/CommonUi.h"

#include <algorithm>
#include <cstring>

#include "common/frmModelessMsgBox.h"
#include "common/frmOverwrite.h"
#include "common/frmProgress.h"
#include "common/mdlModelessMsg.h"
#include "common/mdlPath.h"
#include "common/mdlSound.h"
#include "common/mdlWindow.h"
#include "common/SoundModule.h"
#include "platform/ProgramModule.h"
#include "platform/WindowOwner.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QStyle>

namespace common_ui {

namespace {

Q_LOGGING_CATEGORY(lcSound, "rud.common.sound")

// The sound module of the program folder, loaded on the first sound; null (and sound absent) when
// it cannot be loaded.
const common::SoundModuleApi *programSoundModule()
{
    static const common::SoundModuleApi *api = loadSoundModule(QCoreApplication::applicationDirPath());
    return api;
}

class ModuleSoundOutput final : public common::SoundOutput {
public:
    void playLoop(const QString &wavPath) override
    {
        if (!m_alarm) {
            const common::SoundModuleApi *api = programSoundModule();
            if (!api)
                return;
            m_alarm = api->makeAlarmOutput();
        }
        m_alarm->playLoop(wavPath);
    }
    void stop() override
    {
        if (m_alarm)
            m_alarm->stop();
    }
    void beep() override { QApplication::beep(); }

private:
    std::unique_ptr<common::SoundOutput> m_alarm;
};

// Chooses the audio device (or the silent output) when a recording is first played.
class DeferredWaveStream final : public common::WaveStreamOutput {
public:
    void Play() override { output().Play(); }
    void SetWaveData(const std::uint8_t *block) override { output().SetWaveData(block); }
    std::uint8_t setbuffers() override { return m_output ? m_output->setbuffers() : 0; }
    void Stop() override
    {
        if (m_output)
            m_output->Stop();
    }

private:
    common::WaveStreamOutput &output()
    {
        if (!m_output) {
            const common::SoundModuleApi *api = programSoundModule();
            m_output = api ? api->makeWaveStream(common::makeSilentWaveStreamOutput(), common::decodeMulawBlock)
                           : common::makeSilentWaveStreamOutput();
        }
        return *m_output;
    }
    std::unique_ptr<common::WaveStreamOutput> m_output;
};

QWidget *ownerWidget(QObject *owner)
{
    if (auto *w = qobject_cast<QWidget *>(owner))
        return w;
    return platform::ownerWindow();
}

// The picker's list with the size, type and date columns in Japanese. The toolkit's catalogue holds
// the type words under the dialog's context only, and its model writes sizes and dates in the
// system's locale (English on a desktop set to C): all three are made here from the file itself.
class ProgramLanguageColumns final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The file-system model's columns: name, size, type, date modified.
        constexpr int sizeColumn = 1, dateColumn = 3; // and the type between them
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() < sizeColumn || index.column() > dateColumn)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        if (index.column() == sizeColumn) {
            // A folder has no size shown.
            if (QIdentityProxyModel::data(index, role).toString().isEmpty())
                return QString();
            return japanese.formattedDataSize(files->size(source));
        }
        if (index.column() == dateColumn) {
            const QDateTime modified = files->lastModified(source);
            if (!modified.isValid())
                return QIdentityProxyModel::data(index, role);
            return japanese.toString(modified, QLocale::ShortFormat);
        }
        const QFileInfo info = files->fileInfo(source);
        if (info.isRoot())
            return QCoreApplication::translate("QFileDialog", "Drive");
        if (info.isDir())
            return QCoreApplication::translate("QFileDialog", "Folder");
        if (info.isFile())
            return info.suffix().isEmpty() ? QCoreApplication::translate("QFileDialog", "File")
                                           : QCoreApplication::translate("QFileDialog", "%1 File").arg(info.suffix());
        return QIdentityProxyModel::data(index, role);
    }
};

// The folder picker: opened at a start folder, it stands centred on the screen its owner stands on;
// without one, centred on its owner as the boxes are. It is Qt's own dialog: a picker of the
// desktop's toolkit is a window of that toolkit, which this program cannot place.
class FolderPicker final : public QFileDialog {
public:
    FolderPicker(QWidget *owner, const QString &title, const QString &startFolder)
        : QFileDialog(owner, title, startFolder), m_centre(startFolder.isEmpty() ? platform::Centre::OnOwner : platform::Centre::OnScreen)
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::ShowDirsOnly);
        setFileMode(QFileDialog::Directory);
        useProgramLanguage(*this);
    }
    void setVisible(bool visible) override
    {
        if (platform::placeBeforeShow(this, visible, m_centre))
            QFileDialog::setVisible(visible);
    }

private:
    platform::Centre m_centre;
};

QString runPicker(const common::PickerRequest &r)
{
    QWidget *owner = ownerWidget(r.owner);
    if (r.kind == common::PickerRequest::Folder) {
        FolderPicker picker(owner, r.title, r.startFolder);
        if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty())
            return QString();
        return picker.selectedFiles().constFirst();
    }
    if (r.kind == common::PickerRequest::SaveFile) {
        // The dialog adds the suffix itself, so its question about an existing file names the
        // file that will be written.
        QFileDialog dialog(owner, r.title, r.startFolder, r.filterDescription);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(r.defaultSuffix);
        useProgramLanguage(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    }
    QFileDialog dialog(owner, r.title, r.startFolder, r.filterDescription);
    dialog.setFileMode(QFileDialog::ExistingFile);
    useProgramLanguage(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QPointer<frmModelessMsgBox> g_box;
int g_lastResult = 0;

int runModelessBox(const common::ModelessMsgRequest &r)
{
    delete g_box; // a box left loaded by an earlier use
    // Not the owner's child: it is deleted here alone, whatever becomes of its owner meanwhile.
    g_box = new frmModelessMsgBox;
    platform::setOwner(g_box, platform::ownerWindow());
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
    frmOverwrite box;
    platform::setOwner(&box, platform::ownerWindow());
    box.OverwriteFile = overwriteFile;
    box.ExistFile = existFile;
    box.Form_Load();
    box.exec();
    return box.Answer;
}

} // namespace

const common::SoundModuleApi *loadSoundModule(const QString &folder)
{
    QString why;
    const auto entry = reinterpret_cast<common::SoundModuleEntry>(
        platform::programModuleEntry(folder, common::SOUND_MODULE_FILE, common::SOUND_MODULE_ENTRY, &why));
    if (!entry) {
        qCWarning(lcSound) << "sound module not loaded, sounds are off:" << why;
        return nullptr;
    }
    const common::SoundModuleApi *api = entry();
    if (!api || api->version != common::SOUND_MODULE_VERSION) {
        qCWarning(lcSound) << "sound module in" << folder << "does not match the program, sounds are off";
        return nullptr;
    }
    return api;
}

CommonUi::CommonUi()
{
    common::setSoundOutput(std::make_unique<ModuleSoundOutput>());
    common::setWaveStreamOutput(std::make_unique<DeferredWaveStream>());
    common::setPickerHandler(runPicker);
    common::setModelessMsgHandler(runModelessBox);
    common::setOverwriteHandler(runOverwrite);
    installProgressWindow();
}

CommonUi::~CommonUi()
{
    // The outputs own the multimedia objects (the alarm's sound effect, the recordings' sink):
    // they go while the application and the multimedia library's caches still exist.
    common::setSoundOutput(nullptr);
    common::setWaveStreamOutput(nullptr);
    // The sound effect hands its audio sink to a deferred delete; the event loop has ended.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    common::setPickerHandler({});
    common::setModelessMsgHandler({});
    common::setOverwriteHandler({});
    delete g_box;
    uninstallProgressWindow();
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

void useProgramLanguage(QFileDialog &picker)
{
    // Its own widgets show the list; a picker of the desktop's toolkit is left as that toolkit has it.
    picker.setProxyModel(new ProgramLanguageColumns(&picker));
}

} // namespace common_ui
