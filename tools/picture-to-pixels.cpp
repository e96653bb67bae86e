// Build-time helper: decodes a committed JPEG picture and writes its pixels
// as they lie in memory (see common/ui/pixels.h). The windows shown at
// start-up take the picture from those bytes without any image reader: a
// reader looks at every installed image format plugin, and loading them
// (and the libraries they need) was the largest single cost of starting
// the program. The picture on screen is the JPEG's, pixel for pixel.
//
// Usage: velunor_picture_to_pixels INPUT.jpg OUTPUT

#include <QFile>
#include <QImage>
#include <QString>
#include <QtEndian>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT.jpg OUTPUT\n", argv[0]);
        return 2;
    }
    const QImage picture =
        QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    if (picture.isNull()) {
        std::fprintf(stderr, "%s: cannot read the picture %s\n", argv[0], argv[1]);
        return 1;
    }
    // The width and the height as 32-bit little-endian numbers, then each
    // row of 32-bit little-endian 0xffRRGGBB pixels.
    QByteArray bytes(8, '\0');
    qToLittleEndian<quint32>(static_cast<quint32>(picture.width()), bytes.data());
    qToLittleEndian<quint32>(static_cast<quint32>(picture.height()), bytes.data() + 4);
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            char pixel[4];
            qToLittleEndian<quint32>(row[x], pixel);
            bytes.append(pixel, 4);
        }
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
