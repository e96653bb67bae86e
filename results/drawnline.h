#pragma once

#include "results/series.h"

#include <vector>

// The points a chart hands its line painter for one series: a series of
// hundreds of thousands of samples drawn across a few hundred pixels would
// otherwise be stroked segment by segment, most of them within one pixel
// column.
//
// Sample n (counted from 1) lies at x = n. The visible x range from `from`
// to `to` spans the plot from its left edge `left` over `width`, both in
// device pixels (a plot may start inside a pixel); the pixel columns of the
// device cut it. Of the samples in a column wholly inside the plot, the
// column gives its first, its lowest, its highest and its last sample, in
// sample order and each once (the first of equal values); a column of at
// most four samples gives them all. A column the plot covers only in part,
// and the two columns beside the plot on each side (a pen wider than a
// pixel and its smoothed edge paint into the plot from there), give every
// sample. The last sample before them and the first after them are kept,
// so that the line still runs out of the plot where the whole line would.
//
// The polyline through the result covers, column by column, the same span
// of values as the one through every sample, and joins the columns with the
// very same segments: it paints the same pixels, but for the smoothed edges
// of a line that the chart draws segment by segment, which darken where
// thousands of segments overlap, and which may shift by a pixel where a
// column's lowest or highest sample lies.
//
// An empty range (`to` not above `from`), a width below one pixel or a
// bound that is not finite gives every sample.
inline constexpr int kDrawnMarginColumns = 2;
std::vector<ChartValue> drawnPoints(const SampleRow& samples, double from, double to, double left,
                                    double width);
