// The start-up baseline: the least a Qt Widgets program must do to show a window of tintalo's
// size with some text in it. bench/run.sh startup times tintalo against this.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(640, 558);
    QLabel label(QStringLiteral("minimal window"), &window);
    label.move(24, 24);
    window.show();
    return app.exec();
}
