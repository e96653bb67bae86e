/*
 * Decodes a raw picture resource into a pixmap, checking its header against its length before any
 * pixel is read.
 */
#include "common/ui/pixels.h"

#include <QByteArray>
#include <QImage>
#include <QResource>
#include <QtEndian>

QPixmap pixelsPicture(const QString& resource) {
    const QResource file(resource);
    if (!file.isValid())
        return {};
    const QByteArray bytes = file.uncompressedData();
    if (bytes.size() < 8)
        return {};
    const quint32 width = qFromLittleEndian<quint32>(bytes.constData());
    const quint32 height = qFromLittleEndian<quint32>(bytes.constData() + 4);
    // The sides are capped and the product is taken in 64 bits, so it cannot overflow. A 2 x 3
    // picture must have exactly 8 + 24 = 32 bytes.
    if (width == 0 || height == 0 || width > 16384 || height > 16384 ||
        static_cast<qint64>(bytes.size()) != 8 + qint64{4} * width * height)
        return {};
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    const char* at = bytes.constData() + 8;
    for (int y = 0; y < image.height(); ++y) {
        // Rows are packed in the resource, so `at` runs on while each image row is looked up.
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x, at += 4)
            row[x] = qFromLittleEndian<quint32>(at);
    }
    return QPixmap::fromImage(image);
}
