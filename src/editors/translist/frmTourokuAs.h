#pragma once

#include "registration/TransListClass.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace registration::ui {

// Data role of every grid cell: true while the row is shown in grey text (may not be picked or
// edited). The screen reads this back instead of the colour.
constexpr int kGreyRole = Qt::UserRole + 1;

// The destination registration screen: the list with its fixed rows; list editing (kind 6),
// unconditional-transfer editing (kind 3) or picking (any other kind), chosen by
// the transfer kind it is made for. Always shown modally.
class frmTourokuAs final : public QDialog {
    Q_OBJECT
public:
    explicit frmTourokuAs(int kind, QWidget *parent = nullptr);
    ~frmTourokuAs() override;
    frmTourokuAs(const frmTourokuAs &) = delete;
    frmTourokuAs &operator=(const frmTourokuAs &) = delete;

    int kind() const { return m_kind; }

    // Set by the opener before the screen is shown.
    bool TransListEnabledV = false;
    QString TransListEnabledD = QStringLiteral("False");
    quint8 TransListEnabledH = 0;
    quint8 TransListEnabledB = 0;
    quint8 TransListDefSelNo = 1;
    // Read by the opener after the screen closed.
    QString TransListResultName;
    QString TransListResultTEL;
    quint8 TransListResultLineType = 0;

    // Runs the load steps (grid, modes, selection); exec() calls it when it was not run yet.
    void load();
    int exec() override;

    TransListItem result() const { return TransListItem{TransListResultName, TransListResultTEL, TransListResultLineType}; }
    // The selected grid row (1-105).
    int selectedRow() const { return m_selRow; }
    bool rowGrey(int row) const;

    // Opens with its frame centred on the screen its owner stands on, placed before it is mapped.
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void keepFocusOnAShownControl();
    void buildUi();
    bool dialInAllowed() const;
    int selectedOption() const;
    bool optionEnabledAndSelected(int index) const;

    // Grid access by the system's row (1-105) and column (0-6).
    QString cellText(int row, int col) const;
    void setCellText(int row, int col, const QString &text);
    void setCellColour(int row, int col, const QColor &colour, bool grey);
    void setRowGrey(int row, bool grey, int fromCol = 0, int toCol = 6);
    void selectGridRow(int row);

    void msbFillTransList();
    void msbFillFixedRows();
    void msbSelectDefaultRow();
    void msbRefreshSelection();
    void msbShowSelectedRow();
    void msbSetButtonState();
    void msbSetInputState(int state);
    void msbFillDialInSection();
    void msbDrawLineTypeByText(const QString &text);
    void msbDrawLineTypeByTag(bool enabled);
    void msbDrawDialInBadge(int index, bool enabled);
    void drawBadge(QLabel *badge, const QString &text, const QColor &colour, bool enabled);
    void msbSetTelCaption(int lineType);
    void msbClearInput();
    void msbEnableDialInRow(int destination, bool enable);
    void showFreeCount();

    void onTelChanged();
    void onDialInTelChanged(int index);
    void onCallNextClicked();
    void onSet();
    void onDelete();
    void onDialInSet();
    void onDialInDelete();
    void onPrint();
    void onSerial();
    bool mfnfCheckInput();
    bool mfnfSetTransList();
    void leave(bool picked, bool recogniseGeneral);
    void focusIfEnabled(QWidget *w);

    std::unique_ptr<TransListClass> m_list;
    int m_kind = 0;
    bool m_loaded = false;
    bool m_voiceWarpUse = false;
    int m_connectType = 0;
    int m_dialInDigits = 0;
    int m_selRow = 1;
    bool m_filtering = false;
    bool m_wheelHooked = false;

    QTableWidget *ssTransList = nullptr;
    QTableWidget *ssPrint = nullptr;
    QGroupBox *fraCallTo = nullptr;
    QLabel *lblName = nullptr;
    QLabel *lblTEL = nullptr;
    QLabel *lblLineType = nullptr;
    QLineEdit *txtName = nullptr;
    QLineEdit *txtTEL = nullptr;
    QFrame *fraLineType = nullptr;
    std::array<QRadioButton *, 6> optLineType{};
    QLabel *picLineType = nullptr;
    QPushButton *cmdSet = nullptr;
    QPushButton *cmdDelete = nullptr;

    QGroupBox *fraDialInCallToList = nullptr;
    std::array<QGroupBox *, 3> fraDialInCallTo{};
    std::array<QLineEdit *, 3> txtDialInName{};
    std::array<QLineEdit *, 3> txtDialInTEL{};
    std::array<QLabel *, 3> picDialInLineType{};
    std::array<QLabel *, 3> lblDialInName{};
    std::array<QLabel *, 3> lblDialInTEL{};
    std::array<QLabel *, 3> lblDialInLineType{};
    std::array<QCheckBox *, 2> chkCallNext{};
    QPushButton *cmdDialInSet = nullptr;
    QPushButton *cmdDialInDelete = nullptr;

    QLabel *lblRestCount = nullptr;
    QFrame *fraBack = nullptr;
    QFrame *fraHelpPrint = nullptr;
    QPushButton *cmdHelp = nullptr;
    QPushButton *cmdPrint = nullptr;
    QPushButton *cmdSetBack = nullptr;
    QPushButton *cmdBack = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *Command1 = nullptr;
};

// Opens the screen modally for a destination editor (or the edit menu) and returns the picked
// destination: a pick when its number is not empty or its line type is 4, else nothing picked.
TransListItem gfnfSelectTransferDest(int kind, bool fVoiceWarp, bool fDialIn, bool fHooking, bool fGeneral, const TransListItem &udtCurrent,
                                     QWidget *parent = nullptr);

// The edit menu's destination-list button: list editing with the line types the connection
// type allows.
void gsbShowTransListEditor(QWidget *parent = nullptr);

} // namespace registration::ui
