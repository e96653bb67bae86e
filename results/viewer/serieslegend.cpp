/*
 * Draws a legend as a grid of equal cells, filled column by column. The entries and the row count
 * decide everything else: cell() measures the widest name, and the width, the bounds and the
 * stroke positions are worked out from it on each call. Set the entries first and fit the height
 * after, since new entries put the legend back into one column.
 */
#include "results/viewer/serieslegend.h"

#include "results/pointview.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Told apart on a white chart, in the order the points are listed; the
// zero line is black and the module's mark grey.
const QColor kColours[] = {{220, 0, 0},   {0, 80, 200},  {0, 140, 60},  {200, 120, 0},
                           {130, 0, 170}, {0, 150, 160}, {120, 80, 30}, {220, 0, 140},
                           {120, 130, 0}, {0, 30, 110}};
constexpr std::size_t kColourCount = std::size(kColours);
// Each colour serves twice, solid and dashed, hence the factor of two.
static_assert(2 * kColourCount >= kMostShownTogether, "every shown series needs a look");

constexpr double kStroke = 28;
constexpr double kGap = 6;
constexpr double kPad = 8;

} // namespace

QPen seriesPen(std::size_t place) {
    QPen pen(kColours[place % kColourCount], 1.5);
    // Place 13 gives 13 % 10 = 3 and 13 / 10 = 1, so the fourth colour, dashed. Qt counts dash
    // lengths in pen widths.
    if ((place / kColourCount) % 2 == 1)
        pen.setDashPattern({5, 3});
    return pen;
}

SeriesLegend::SeriesLegend(QGraphicsItem* parent)
    : QGraphicsItem(parent) {}

void SeriesLegend::setEntries(std::vector<Entry> entries) {
    // Must come before the change: the scene still needs the old bounds to find and clear the
    // item.
    prepareGeometryChange();
    mEntries = std::move(entries);
    mRows = std::max<int>(1, static_cast<int>(mEntries.size()));
}

QSizeF SeriesLegend::cell() const {
    const QFontMetricsF metrics(mFont);
    double widest = 0;
    for (const Entry& entry : mEntries)
        widest = std::max(widest, metrics.horizontalAdvance(entry.name));
    return {kStroke + kGap + std::ceil(widest) + kPad, std::ceil(metrics.height()) + 2};
}

void SeriesLegend::fitHeight(double height) {
    prepareGeometryChange();
    const auto fit = static_cast<int>(std::floor(height / cell().height()));
    // At least one row even when the height is less than a cell, because width() and strokeStart()
    // divide by mRows.
    mRows = std::clamp(fit, 1, std::max<int>(1, static_cast<int>(mEntries.size())));
}

double SeriesLegend::width() const noexcept {
    if (mEntries.empty())
        return 0;
    // Rounds up: 12 entries in 5 rows take (12 + 5 - 1) / 5 = 3 columns.
    const auto columns = (static_cast<int>(mEntries.size()) + mRows - 1) / mRows;
    return kPad + columns * cell().width();
}

QRectF SeriesLegend::boundingRect() const {
    if (mEntries.empty())
        return {};
    return {0, 0, width(),
            std::min<int>(mRows, static_cast<int>(mEntries.size())) * cell().height()};
}

QPointF SeriesLegend::strokeStart(std::size_t i) const {
    const QSizeF size = cell();
    // With 5 rows, entry 7 lies in column 7 / 5 = 1 and row 7 % 5 = 2; the added half puts the
    // stroke at the middle of its row.
    return {kPad + static_cast<double>(static_cast<int>(i) / mRows) * size.width(),
            (static_cast<double>(static_cast<int>(i) % mRows) + 0.5) * size.height()};
}

void SeriesLegend::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QSizeF size = cell();
    painter->setFont(mFont);
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        const QPointF start = strokeStart(i);
        const double left = start.x();
        const double middle = start.y();
        const double top = middle - size.height() / 2;
        // Thicker than the line itself, so that its colour reads at once.
        QPen stroke = mEntries[i].pen;
        stroke.setWidthF(std::max(stroke.widthF(), 3.0));
        painter->setPen(stroke);
        painter->drawLine(QPointF(left, middle), QPointF(left + kStroke, middle));
        painter->setPen(Qt::black);
        painter->drawText(
            QRectF(left + kStroke + kGap, top, size.width() - kStroke - kGap, size.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, mEntries[i].name);
    }
}
