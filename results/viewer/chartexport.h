#pragma once

#include "results/conversion.h"

#include <QByteArray>

#include <vector>

class QChartView;
class QLineSeries;
class QValueAxis;

// A line the viewer draws and the samples it stands for.
struct ChartLine {
    QLineSeries* series;
    const SampleRow* samples;
    // Of a recorded variable instead: its sample-axis positions and values.
    const std::vector<double>* positions = nullptr;
    const std::vector<double>* values = nullptr;
};

// The chart as the view shows it, as the bytes of a PNG image.
QByteArray chartPng(QChartView& view);

// The chart as the view shows it, as the bytes of an SVG drawing: every
// sample of each of `lines` (the chart's other lines as they are drawn),
// each line one path cut to the ranges of the sample axis and of the value
// axis it is drawn on (`valueAxis` for a line on none).
QByteArray chartSvg(QChartView& view, const QValueAxis& sampleAxis, const QValueAxis& valueAxis,
                    const std::vector<ChartLine>& lines);
