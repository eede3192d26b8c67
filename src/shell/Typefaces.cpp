#include "shell/Typefaces.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

namespace shell::typefaces {

QString japaneseFamily()
{
    // Faces a Japanese Linux desktop ships, most common first.
    static const char *const kFamilies[] = {"Noto Sans CJK JP", "Source Han Sans JP", "IPAexGothic", "IPAPGothic",
                                            "TakaoPGothic", "VL PGothic"};
    for (const char *family : kFamilies) {
        const QString name = QString::fromLatin1(family);
        if (QFontDatabase::hasFamily(name))
            return name;
    }
    return QString();
}

void useJapaneseTypeface()
{
    const QString family = japaneseFamily();
    if (family.isEmpty())
        return;
    QFont font = QApplication::font();
    font.setFamilies({family});
    QApplication::setFont(font);
}

void loadOnThisThread()
{
    // Japanese text, so the face that draws kana and kanji is the one loaded.
    QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("設定"));
}

} // namespace shell::typefaces
