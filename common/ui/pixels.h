#pragma once

#include <QPixmap>
#include <QString>

// A picture from a resource of raw pixels written at build time by
// tools/picture-to-pixels.cpp: the width and the height as 32-bit
// little-endian numbers, then the rows of 32-bit little-endian 0xffRRGGBB
// pixels. No image reader is involved, so no image format plugin is loaded.
// A null pixmap when the resource is missing or not of that shape.
QPixmap pixelsPicture(const QString& resource);
