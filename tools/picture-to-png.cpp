// Build-time helper: decodes a committed JPEG picture and writes its pixels
// as PNG. The windows shown at start-up read the PNG, which Qt decodes
// itself, so that starting the program does not have to find and load the
// JPEG codec plugin; the picture on screen is the JPEG's, pixel for pixel.
//
// Usage: velunor_picture_to_png INPUT.jpg OUTPUT.png

#include <QImage>
#include <QString>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT.jpg OUTPUT.png\n", argv[0]);
        return 2;
    }
    const QImage picture(QString::fromLocal8Bit(argv[1]));
    if (picture.isNull()) {
        std::fprintf(stderr, "%s: cannot read the picture %s\n", argv[0], argv[1]);
        return 1;
    }
    if (!picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
