#include "results/chartpainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QRegion>
#include <QString>

#include <algorithm>
#include <type_traits>

namespace {

QColor colourOf(ChartColour colour, const QPalette& palette) {
    switch (colour) {
    case ChartColour::Black:
        return Qt::black;
    case ChartColour::White:
        return Qt::white;
    case ChartColour::Silver:
        return QColor(192, 192, 192);
    case ChartColour::Red:
        return QColor(255, 0, 0);
    case ChartColour::ButtonFace:
        return palette.color(QPalette::Button);
    case ChartColour::WindowText:
        return palette.color(QPalette::WindowText);
    }
    return Qt::black;
}

// A square cap paints both end pixels of a cosmetic line exactly.
QPen linePen(const QColor& colour) {
    QPen pen(colour, 0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    pen.setCosmetic(true);
    return pen;
}

QPoint pointOf(ChartPoint p) {
    return {p.x, p.y};
}

// A line without its end point. Qt's flat cap drops whichever end comes
// last in its own drawing direction, which for an upward line is the start,
// so the end pixel is clipped away instead.
void drawSegment(QPainter& painter, QPoint from, QPoint to) {
    if (from == to)
        return;
    painter.save();
    // Not QRect::normalized(): for a rectangle given bottom to top it drops
    // the outer rows.
    const QRect box(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                    QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())));
    painter.setClipRegion(QRegion(box) - QRegion(to.x(), to.y(), 1, 1), Qt::IntersectClip);
    painter.drawLine(from, to);
    painter.restore();
}

} // namespace

void paintCharts(QPainter& painter, const std::vector<ChartShape>& shapes,
                 const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    const QFontMetrics metrics = painter.fontMetrics();

    for (const ChartShape& shape : shapes) {
        std::visit(
            [&](const auto& s) {
                using Shape = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<Shape, ChartFrame>) {
                    painter.setPen(linePen(colourOf(s.outline, palette)));
                    painter.setBrush(colourOf(s.fill, palette));
                    // A QRect's outline runs from left to left + width, so
                    // the rectangle ends on right - 1 and bottom - 1.
                    painter.drawRect(
                        QRect(s.left, s.top, s.right - s.left - 1, s.bottom - s.top - 1));
                } else if constexpr (std::is_same_v<Shape, ChartSegment>) {
                    painter.setPen(linePen(colourOf(s.colour, palette)));
                    drawSegment(painter, pointOf(s.from), pointOf(s.to));
                } else if constexpr (std::is_same_v<Shape, ChartLabel>) {
                    const QString text =
                        QString::fromUtf8(s.text.data(), static_cast<qsizetype>(s.text.size()));
                    const QRect cell(s.topLeft.x, s.topLeft.y, metrics.horizontalAdvance(text),
                                     metrics.height());
                    painter.fillRect(cell, colourOf(s.background, palette));
                    painter.setPen(colourOf(s.colour, palette));
                    painter.drawText(QPoint(s.topLeft.x, s.topLeft.y + metrics.ascent()), text);
                } else {
                    painter.setPen(linePen(colourOf(s.colour, palette)));
                    QPoint from = pointOf(s.start);
                    for (const ChartPoint& vertex : s.vertices) {
                        const QPoint to = pointOf(vertex);
                        drawSegment(painter, from, to);
                        from = to;
                    }
                }
            },
            shape);
    }
    painter.restore();
}
