// The reference for the start-up and memory figures: the smallest Qt Widgets program, a main window
// with one label, built with the suite's own flags.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Quorvel"), &window));
    window.show();
    return QApplication::exec();
}
