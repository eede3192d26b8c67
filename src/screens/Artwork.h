#pragma once

#include <QByteArrayView>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <functional>
#include <vector>

// The program's own pictures, painted at the sizes the screens use.
namespace screens::artwork {

enum class Glyph {
    New, Card, Lan, File, Message, Monitor, Tally, Exit, Setting, List, Flow, Hold, Answer, Schedule, Save, Back,
    Tree,      // a menu of up to three levels
    Selection, // numbered choices keyed by the caller
};

QPixmap banner(const QSize &size, const QString &title);
QPixmap logo(int size);
QPixmap titlePlate(const QSize &size, const QString &text, const QColor &colour);
// The card adapter with a card in its slot and its cable, small enough to sit in a frame's caption.
QPixmap cardAdapter(const QSize &size);
// A picture button's face: its picture when enabled, a grey one when disabled.
QIcon buttonIcon(Glyph glyph, const QString &caption, const QColor &back, const QSize &size);

// One picture as the functions above draw it: the key they look it up by among the packed pictures,
// and its drawing.
struct PictureJob {
    QString key;
    std::function<QImage()> draw;
};
PictureJob bannerJob(const QSize &size, const QString &title);
PictureJob logoJob(int size);
PictureJob titlePlateJob(const QSize &size, const QString &text, const QColor &colour);
PictureJob buttonFaceJob(Glyph glyph, const QString &caption, const QColor &back, const QSize &size, bool enabled);
// A button face as its button shows it at `shown` (the button's size less its frame), where the
// style asks for a smaller picture than the face: packed so, a start does not scale it.
PictureJob shownFaceJob(const PictureJob &face, const QSize &shown);

// Pictures drawn before the program runs, when it is built: packPictures draws the jobs into a
// pack, and once a pack is in use the functions above take a picture whose key is there instead of
// drawing it. The pack's bytes are shown where they lie and must outlive their use. False (and the
// pack not used) when the bytes are not a whole pack.
QByteArray packPictures(const std::vector<PictureJob> &jobs);
bool usePackedPictures(QByteArrayView pack);
void forgetPackedPictures();

} // namespace screens::artwork
