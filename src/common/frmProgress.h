#pragma once

#include "common/ProgressSource.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The small window shown while a long card, LAN or tally operation runs. It polls the card or LAN
// control every 30 ms, follows the tally builder's events and passes cancel requests on. It never
// closes itself: the requesting screen calls gsbCloseProgress.
class frmProgress final : public QDialog {
    Q_OBJECT
public:
    explicit frmProgress(QWidget *parent = nullptr);
    ~frmProgress() override;
    frmProgress(const frmProgress &) = delete;
    frmProgress &operator=(const frmProgress &) = delete;

    // Placed on the window it belongs to, at its final size, before it is shown.
    void setVisible(bool visible) override;

    qint32 DisplayProgressMode = 0;
    common::CardProgressSource *ZKA = nullptr;
    common::LanProgressSource *LAN = nullptr;
    // Setting it connects the builder's StatusChange to this window.
    void setCTotal(common::TallyStatusSource *CTotal);
    common::TallyStatusSource *CTotal() const { return m_CTotal; }

    void Form_Load();
    // One tick of the 30 ms watch; tests drive it by hand.
    void tmrStatusWatch_Timer();
    void CTotal_StatusChange(qint32 State, qint32 UnitTime, qint32 Part, qint16 MaxUnitcount, qint16 NowUnitCount,
                             qint16 MaxWriteSheet, qint16 NowWriteSheet);
    void cmdCancel_Click();
    QTimer *timer() const { return m_tmrStatusWatch; }

    // Client height in twips, as the mode rules set it.
    int clientHeightTwips() const { return m_clientTwips; }

protected:
    void reject() override;

private:
    void msbApplyMode();
    void msbAnimate(const QString &stem);
    void msbCardProgress();
    void msbCardFileProgress();
    void msbLanProgress();
    void showRatio(qint64 total, qint64 now);
    void setClientHeight(int twipsHeight);

    QTimer *m_tmrStatusWatch;
    QProgressBar *m_pgbProgress;
    QPushButton *m_cmdCancel;
    QLabel *m_lblCaution;
    QLabel *m_lblGetInfo;
    QLabel *m_lblAllProgress;
    QLabel *m_lblProgress;
    QLabel *m_lblStatus;
    QPointer<common::TallyStatusSource> m_CTotal;
    qint32 mlShownMode = 0;
    qint16 miDotCount = 0;
    int m_clientTwips = 1275;
};

// Puts the window behind gsbShowProgress / gsbCloseProgress.
void installProgressWindow();
// Takes the window away again: a window still loaded is destroyed now and the calls do nothing.
void uninstallProgressWindow();
// The window while it is loaded (null otherwise).
frmProgress *progressWindow();
