#include "editors/tree/TreeColors.h"

#include <QPalette>
#include <QWidget>

namespace editors::tree {

namespace {
constexpr QRgb FACE = 0x8000000F;
constexpr QRgb FAULT = 0x8080FF;

QRgb modeColour(int mode)
{
    switch (mode) {
    case 255: return FACE;
    case 2: return 0xFFFFC0;
    case 1: return 0x80C0FF;
    case 3: return 0xC0FFC0;
    default: return FAULT;
    }
}
} // namespace

QColor bgrColour(QRgb bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

void paintButton(QWidget *button, QRgb bgr)
{
    if (bgr == FACE) {
        button->setStyleSheet(QString());
        return;
    }
    button->setStyleSheet(QStringLiteral("background-color: %1;").arg(bgrColour(bgr).name()));
}

std::array<QRgb, 9> patternColors(platform::Database &db, int tree, int group)
{
    std::array<QRgb, 9> out;
    out.fill(FACE);
    const auto rows = db.query(QStringLiteral("SELECT fldPatternNo, fldMode FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo BETWEEN 1 AND 9 AND fldStepNo = 0"),
                               {tree, group});
    for (const auto &r : rows)
        out[r.at(0).toInt() - 1] = modeColour(r.at(1).toInt());
    return out;
}

std::array<QRgb, 9> groupColors(platform::Database &db, int tree)
{
    std::array<QRgb, 9> out;
    out.fill(FACE);
    const auto rows = db.query(QStringLiteral("SELECT fldGroupNo, fldMode FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo BETWEEN 1 AND 9 AND fldPatternNo = 0 AND fldStepNo = 0"), {tree});
    for (const auto &r : rows) {
        const int g = r.at(0).toInt(), mode = r.at(1).toInt();
        if (mode == 4) {
            bool set = false, fault = false;
            for (QRgb c : patternColors(db, tree, g)) {
                set = set || c != FACE;
                fault = fault || c == FAULT;
            }
            out[g - 1] = set && !fault ? 0xFFC0C0 : FAULT;
        } else {
            out[g - 1] = modeColour(mode);
        }
    }
    return out;
}

std::array<QRgb, 2> treeColors(platform::Database &db)
{
    std::array<QRgb, 2> out{FACE, FACE};
    for (int t = 1; t <= 2; ++t) {
        const int mode = db.scalar(QStringLiteral("SELECT fldMode FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = 0"), {t}).toInt();
        if (mode == 255)
            continue;
        bool fault = false;
        for (QRgb c : groupColors(db, t))
            fault = fault || c == FAULT;
        out[t - 1] = fault ? FAULT : 0xFFC0C0;
    }
    return out;
}

} // namespace editors::tree
