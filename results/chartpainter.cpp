#include "results/chartpainter.h"

#include "common/ui/corebytes.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QRegion>
#include <QString>

#include <algorithm>
#include <variant>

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

// One overload per kind of shape, so that a new kind does not compile
// until it is painted.
struct ShapePainter {
    QPainter& painter;
    const QPalette& palette;
    const QFontMetrics& metrics;

    void operator()(const ChartFrame& frame) const {
        painter.setPen(linePen(colourOf(frame.outline, palette)));
        painter.setBrush(colourOf(frame.fill, palette));
        // A QRect's outline runs from left to left + width, so the rectangle
        // ends on right - 1 and bottom - 1.
        painter.drawRect(QRect(frame.left, frame.top, frame.right - frame.left - 1,
                               frame.bottom - frame.top - 1));
    }
    void operator()(const ChartSegment& segment) const {
        painter.setPen(linePen(colourOf(segment.colour, palette)));
        drawSegment(painter, pointOf(segment.from), pointOf(segment.to));
    }
    void operator()(const ChartLabel& label) const {
        const QString text = fromCore(label.text);
        const QRect cell(label.topLeft.x, label.topLeft.y, metrics.horizontalAdvance(text),
                         metrics.height());
        painter.fillRect(cell, colourOf(label.background, palette));
        painter.setPen(colourOf(label.colour, palette));
        painter.drawText(QPoint(label.topLeft.x, label.topLeft.y + metrics.ascent()), text);
    }
    void operator()(const ChartTrace& trace) const {
        painter.save();
        painter.setClipRect(QRect(trace.clip.left, trace.clip.top,
                                  trace.clip.right - trace.clip.left,
                                  trace.clip.bottom - trace.clip.top));
        painter.setPen(linePen(colourOf(trace.colour, palette)));
        QPoint from = pointOf(trace.start);
        for (const ChartPoint& vertex : trace.vertices) {
            const QPoint to = pointOf(vertex);
            drawSegment(painter, from, to);
            from = to;
        }
        painter.restore();
    }
};

} // namespace

void paintCharts(QPainter& painter, const std::vector<ChartShape>& shapes,
                 const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    const QFontMetrics metrics = painter.fontMetrics();
    const ShapePainter paintShape{painter, palette, metrics};
    for (const ChartShape& shape : shapes)
        std::visit(paintShape, shape);
    painter.restore();
}
