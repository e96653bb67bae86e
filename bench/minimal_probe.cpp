// The floor of the start-up figure: a Qt Widgets program that shows one
// window holding one line of text, as Qt's own smallest programs do, so
// that it pays for the font system like any window with a caption in it.
// tools/run-benchmarks times it exactly as the shipped program, from
// outside to its first drawing (bench/xfirstpaint.cpp), and then ends it.

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Velunor"));
    label.resize(557, 290);
    label.show();
    return QApplication::exec();
}
