// The floor of the start-up figure: a Qt Widgets program that shows one
// window, ended at its first paint exactly as startup_probe is. The window
// holds one line of text, as Qt's own smallest programs do, so that the floor
// pays for the font system like any window with a caption in it; with
// "--empty" it shows a bare window instead, which never touches fonts.

#include "bench/firstpaint.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
    const bool empty = argc > 1 && std::strcmp(argv[1], "--empty") == 0;
    QApplication application(argc, argv);
    ExitOnFirstPaint exitOnFirstPaint;
    application.installEventFilter(&exitOnFirstPaint);
    QWidget bare;
    QLabel label(QStringLiteral("Velunor"));
    QWidget& window = empty ? bare : static_cast<QWidget&>(label);
    window.resize(557, 290);
    window.show();
    return QApplication::exec();
}
