#include "results/chartpainter.h"

#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

const QColor kFace(10, 20, 30);

QImage painted(const SampleTable& samples) {
    QImage image(520, 480, QImage::Format_RGB32);
    image.fill(kFace);
    QPainter painter(&image);
    paintCharts(painter, chartShapes(samples), QPalette());
    return image;
}

// Where lines end, and that a trace stays inside its frame.
TEST(ChartPainter, LinesLeaveTheirEndPointsAndTracesStayInTheirFrames) {
    SampleTable samples;
    samples[3] = {-10000000, 10000000};
    const QImage image = painted(samples);
    const auto at = [&](int x, int y) { return image.pixelColor(x, y); };

    // Chart 1's vertical grid line x = 50 runs from y 30 to 179.
    EXPECT_EQ(at(50, 30), QColor(192, 192, 192));
    EXPECT_EQ(at(50, 179), QColor(192, 192, 192));
    EXPECT_EQ(at(50, 180), kFace);
    // Its horizontal line y = 40 runs from x 41 to 238; 239 is the frame.
    EXPECT_EQ(at(41, 40), QColor(192, 192, 192));
    EXPECT_EQ(at(238, 40), QColor(192, 192, 192));
    EXPECT_EQ(at(239, 40), QColor(Qt::black));
    EXPECT_EQ(at(40, 40), QColor(Qt::black));

    // Chart 4: (280, 310) -> (281, 110) -> (282, 510), far outside its
    // frame (270, 210)-(470, 360) both ways: painted up to the frame's top
    // and bottom edges, and not a pixel beyond them, over chart 2 or below.
    const QColor red(255, 0, 0);
    EXPECT_EQ(at(280, 310), red);
    EXPECT_TRUE(at(280, 210) == red || at(281, 210) == red);
    EXPECT_TRUE(at(281, 359) == red || at(282, 359) == red);
    for (int x = 279; x <= 283; ++x) {
        EXPECT_EQ(at(x, 209), kFace) << x;
        EXPECT_EQ(at(x, 360), kFace) << x;
        EXPECT_NE(at(x, 150), red) << x;
        EXPECT_EQ(at(x, 105), x == 280 ? QColor(192, 192, 192) : QColor(Qt::white)) << x;
    }
}

} // namespace
