#include "results/viewer/chartexport.h"

#include "results/pointview.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QLineSeries>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// A change of the view lays the chart out again at the next turn of the
// event loop: the picture is of the chart as it is laid out for the view
// as it is now (the axis's unit and title included).
void layOutNow(QChartView& view) {
    QCoreApplication::sendPostedEvents(view.chart(), QEvent::LayoutRequest);
}

} // namespace

QByteArray chartPng(QChartView& view) {
    layOutNow(view);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    view.grab().save(&buffer, "PNG");
    return bytes;
}

QByteArray chartSvg(QChartView& view, const QValueAxis& sampleAxis, const QValueAxis& valueAxis,
                    const std::vector<ChartLine>& lines) {
    layOutNow(view);
    QChart& chart = *view.chart();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(view.size());
    generator.setViewBox(QRect(QPoint(0, 0), view.size()));
    generator.setTitle(chart.title());
    QPainter painter(&generator);
    // An SVG file is not clipped when it is shown, and the chart draws a
    // line as one short line per segment: the chart is drawn without its
    // lines, then each line as one path cut to the plot area. A drawing
    // that can be enlarged takes every sample, not the points the screen
    // needs at its width.
    struct Line {
        QLineSeries* series;
        QList<QPointF> points;
        const ChartLine* shown = nullptr;
    };
    std::vector<Line> drawn;
    for (QAbstractSeries* series : chart.series())
        if (auto* line = qobject_cast<QLineSeries*>(series)) {
            const auto shown =
                std::find_if(lines.begin(), lines.end(),
                             [line](const ChartLine& known) { return known.series == line; });
            drawn.push_back({line, line->points(), shown == lines.end() ? nullptr : &*shown});
            line->clear();
        }
    view.render(&painter);
    const auto inView = [&view, &chart](ChartValue value, QLineSeries* series) {
        const QPointF inScene =
            chart.mapToScene(chart.mapToPosition(QPointF(value.x, value.y), series));
        // In the view's own coordinates, unrounded: mapFromScene would
        // round every point to a pixel of the screen.
        return QPointF(view.viewport()->mapTo(&view, QPoint(0, 0))) +
               view.viewportTransform().map(inScene);
    };
    for (Line& line : drawn) {
        line.series->replace(line.points);
        const QValueAxis* vertical = &valueAxis;
        for (QAbstractAxis* axis : line.series->attachedAxes())
            if (axis->orientation() == Qt::Vertical)
                if (const auto* value = qobject_cast<const QValueAxis*>(axis))
                    vertical = value;
        const ChartValue low{sampleAxis.min(), vertical->min()};
        const ChartValue high{sampleAxis.max(), vertical->max()};
        std::vector<ChartValue> values;
        if (line.shown && line.shown->samples)
            for (std::size_t n = 0; n < line.shown->samples->size(); ++n)
                values.push_back(
                    {static_cast<double>(n + 1), static_cast<double>((*line.shown->samples)[n])});
        else if (line.shown && line.shown->positions && line.shown->values)
            for (std::size_t n = 0; n < line.shown->positions->size(); ++n) {
                const double y = (*line.shown->values)[n];
                if (std::isfinite(y))
                    values.push_back({(*line.shown->positions)[n], y});
            }
        else
            for (const QPointF& point : line.points)
                values.push_back({point.x(), point.y()});
        QPainterPath path;
        for (const std::vector<ChartValue>& piece : clippedPolyline(values, low, high)) {
            path.moveTo(inView(piece.front(), line.series));
            for (std::size_t i = 1; i < piece.size(); ++i)
                path.lineTo(inView(piece[i], line.series));
        }
        painter.setPen(line.series->pen());
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.end();
    return bytes;
}
