#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QMutex>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QWaitCondition>

#include <functional>
#include <thread>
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

// One picture as the functions above draw it: the key they look it up by among the pictures drawn
// ahead, its drawing (safe on any thread) and what the taking thread adds to it (may be empty).
struct PictureJob {
    QString key;
    std::function<QImage()> draw;
    std::function<void(QImage &)> finish;
    QImage drawWhole() const;
};
PictureJob bannerJob(const QSize &size, const QString &title);
PictureJob logoJob(int size);
PictureJob titlePlateJob(const QSize &size, const QString &text, const QColor &colour);
PictureJob buttonFaceJob(Glyph glyph, const QString &caption, const QColor &back, const QSize &size, bool enabled);

// Draws the pictures of the first screen on a thread of its own while the program starts (loading
// the typefaces is most of it); while it lives, the functions above take what it drew. It must end
// before the application object.
class PicturesAhead {
public:
    explicit PicturesAhead(std::vector<PictureJob> jobs);
    ~PicturesAhead();
    PicturesAhead(const PicturesAhead &) = delete;
    PicturesAhead &operator=(const PicturesAhead &) = delete;

    // The picture drawn for key, waiting for it; null when it was not asked for (or already taken).
    QImage take(const QString &key);

private:
    QMutex m_mutex;
    QWaitCondition m_drawn;
    QHash<QString, QImage> m_done;
    QSet<QString> m_asked; // keys not yet taken; read and written by the taking thread only
    bool m_finished = false;
    bool m_stop = false; // the program is ending: what is not drawn yet is not needed
    std::jthread m_thread;
};

} // namespace screens::artwork
