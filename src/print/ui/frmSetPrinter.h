#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QWidget;

namespace print {
struct PrinterEntry {
    QString name;
    QString location;
};
} // namespace print

// The printer dialog of every print button: printer, paper, margins, and for the schedule
// printouts the range of years and what to print.
class frmSetPrinter final : public QDialog {
    Q_OBJECT
public:
    // Fills the printer list (selecting the default printer, else the first) and the year lists.
    frmSetPrinter(const QList<print::PrinterEntry> &printers, const QString &defaultPrinter, QWidget *parent = nullptr);
    ~frmSetPrinter() override;
    frmSetPrinter(const frmSetPrinter &) = delete;
    frmSetPrinter &operator=(const frmSetPrinter &) = delete;

    // True when 印刷 closed the dialog.
    bool DialogResult = false;

    void setYearRangeEnabled(bool enabled);
    void setObjectCaptions(const QString &caption0, const QString &caption1);
    void setMarginsEnabled(bool enabled);
    // Millimetres: left, top, right, bottom.
    void setMargins(int left, int top, int right, int bottom);
    int margin(int index) const;
    void setOrientationText(int orientation);
    void setRangeObjectShown(bool shown);

    QString selectedPrinter() const;
    int yearIndex(int list) const;
    int rangeMode() const;
    int printObject() const;

    // Opens with its frame centred on the screen its owner stands on, placed before it is mapped.
    void setVisible(bool visible) override;

protected:
    void reject() override;

private:
    void onPrinterChosen();
    void onYearChosen(int list);
    void onMarginLeft(int index);
    void onPrint();

    QList<print::PrinterEntry> m_printers;
    QGroupBox *fraPrinter = nullptr;
    QLabel *lblPrinterName = nullptr;
    QComboBox *cboPrinter = nullptr;
    QLabel *lblPrinter = nullptr;
    QLabel *lblPrinterInfo = nullptr;
    QGroupBox *fraPaper = nullptr;
    QLabel *lblPaper[2] = {};
    QLabel *lblPaperSize = nullptr;
    QLabel *lblOrientation = nullptr;
    QGroupBox *fraMargin = nullptr;
    QLabel *lblMargin[4] = {};
    QLineEdit *txtMargin[4] = {};
    QScrollBar *updMargin[4] = {};
    QGroupBox *fraPrintRange = nullptr;
    QRadioButton *optMode[2] = {};
    QComboBox *cboYear[2] = {};
    QLabel *lblYear[2] = {};
    QGroupBox *fraPrintObject = nullptr;
    QRadioButton *optObject[2] = {};
    QWidget *fraButtons = nullptr;
    QPushButton *cmdPrint = nullptr;
    QPushButton *cmdBack = nullptr;
};
