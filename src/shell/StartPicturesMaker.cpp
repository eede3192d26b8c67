// Run when the program is built: draws the top screen's pictures and writes them as a source file
// of the program, so a start shows them without drawing them.
#include "shell/Typefaces.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: rud_start_pictures <output.cpp>\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Drawn with the face the program uses; without it the program draws them itself when it starts.
    QByteArray pack;
    if (!shell::typefaces::japaneseFamily().isEmpty()) {
        shell::typefaces::useJapaneseTypeface();
        pack = screens::artwork::packPictures(shell::frmMain::pictureJobs());
    }
    QByteArray text = "// Made by rud_start_pictures when the program is built.\n"
                      "#include \"shell/StartPictures.h\"\n\n"
                      "namespace {\nalignas(16) const char kPack[] =\n\"";
    static const char kHex[] = "0123456789abcdef";
    int column = 0;
    for (const char c : pack) {
        const auto b = quint8(c);
        text += "\\x";
        text += kHex[b >> 4];
        text += kHex[b & 15];
        if (++column == 40) {
            text += "\"\n\"";
            column = 0;
        }
    }
    text += "\";\n}\n\nnamespace shell {\n\nQByteArrayView startPictures() { return {kPack, qsizetype(sizeof kPack - 1)}; }\n\n}\n";
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size() || !out.flush()) {
        std::fprintf(stderr, "rud_start_pictures: %s could not be written\n", argv[1]);
        return 1;
    }
    return 0;
}
