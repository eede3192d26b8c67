// The floor of a whole-process start-up: a Qt Widgets program that only shows a window. It ends
// once the window has been drawn, the point the configuration program is timed to.
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        if (!m_painted) {
            m_painted = true;
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Window w;
    w.resize(800, 600);
    w.show();
    QTimer::singleShot(10000, &app, [] { QCoreApplication::exit(4); });
    return QApplication::exec();
}
