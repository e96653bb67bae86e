/*
 * Presents the series of a results index as a table that grows while the index is being made, and
 * works out which rows a selection covers. Cells are not stored: they are made on request from the
 * index's summary, so only the row count, the marks and the fault notes are kept here. Rows count
 * from 0 and points from 1, so row r is point r + 1 throughout.
 */
#include "results/viewer/pointlistmodel.h"

#include "common/ui/corebytes.h"
#include "common/usererror.h"
#include "results/modulerecord.h"
#include "results/pointview.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

QPixmap blankMark() {
    QPixmap blank(PointListModel::kMarkSize);
    // A new pixmap has undefined content until it is filled.
    blank.fill(Qt::transparent);
    return blank;
}

} // namespace

PointListModel::PointListModel(const SharedIndex& index, QObject* parent)
    : QAbstractTableModel(parent)
    , mIndex(index)
    , mFaultIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning))
    , mBlank(blankMark()) {}

// Rows are only ever added: a count at or below the present one changes nothing. Going from 3 rows
// to 5 announces rows 3 to 4, and the row count must change between the begin and end calls for
// attached views to stay in step.
void PointListModel::grow(std::size_t settled) {
    const int rows =
        static_cast<int>(std::min<std::size_t>(settled, std::numeric_limits<int>::max()));
    if (rows <= mRows)
        return;
    beginInsertRows({}, mRows, rows - 1);
    mRows = rows;
    endInsertRows();
}

SeriesSummary PointListModel::summaryOf(int row) const {
    // A series the index gives no summary for reads as a default one.
    return mIndex.summary(row + 1).value_or(SeriesSummary{});
}

int PointListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : mRows;
}

int PointListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant PointListModel::data(const QModelIndex& at, int role) const {
    if (!at.isValid())
        return {};
    const SeriesSummary summary = summaryOf(at.row());
    const bool faulty = summary.notInteger;
    if (role == Qt::TextAlignmentRole && at.column() > 0)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // Every name has the room of a mark, so that the names line up: the
    // sign of a fault, else the look of a shown point's line.
    if (role == Qt::DecorationRole && at.column() == 0) {
        // The fault sign wins over the line's look, so a faulty point on show keeps the warning.
        if (faulty)
            return mFaultIcon;
        const auto look = mLooks.find(at.row() + 1);
        return look == mLooks.end() ? mBlank : look->second;
    }
    // The note is fetched only when a tooltip is asked for, since finding the fault may read the
    // file.
    if (role == Qt::ToolTipRole && faulty)
        return fromCore(faultNote(at.row() + 1));
    if (role != Qt::DisplayRole)
        return {};
    return fromCore(pointListCells(at.row() + 1, summary)[static_cast<std::size_t>(at.column())]);
}

QVariant PointListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const kTitles[kColumnCount] = {"punkt", "próbki", "najniższa", "najwyższa"};
    return QString::fromUtf8(kTitles[section]);
}

std::string PointListModel::faultNote(int point) const {
    if (!summaryOf(point - 1).notInteger)
        return {};
    // Whatever comes out is kept, an empty note or the text of a failed read included, so a point
    // is looked up in the file at most once.
    auto known = mFaults.find(point);
    if (known == mFaults.end()) {
        std::string note;
        try {
            if (const std::optional<ValueFault> fault = mIndex.valueFault(point))
                note = moduleFaultRefusal(point, *fault);
        } catch (const UserError& error) {
            note = moduleFaultRefusal(point, "jedna z jego wartości nie jest liczbą całkowitą (" +
                                                 std::string(error.what()) + ")");
        }
        known = mFaults.emplace(point, note).first;
    }
    return known->second;
}

std::array<int, PointListModel::kColumnCount> PointListModel::longestRows() const {
    // Counts characters without making text, the minus sign included: -2500 starts at 2 and gains
    // one each for 2500, 250 and 25, which gives 5.
    const auto digits = [](std::int64_t value) {
        std::size_t count = value < 0 ? 2 : 1;
        for (std::uint64_t rest = value < 0 ? static_cast<std::uint64_t>(-value)
                                            : static_cast<std::uint64_t>(value);
             rest >= 10; rest /= 10)
            ++count;
        return count;
    };
    std::array<int, kColumnCount> longest{};
    longest[0] = std::max(0, rowCount({}) - 1);
    std::array<std::size_t, kColumnCount> length{};
    std::size_t row = 0;
    mIndex.eachSettled([&](const SeriesSummary& summary) {
        // The index may have settled more series than the model has announced; those have no row
        // yet and are passed over.
        if (row >= static_cast<std::size_t>(mRows))
            return;
        const std::array<std::size_t, kColumnCount - 1> sizes{
            digits(static_cast<std::int64_t>(summary.samples)),
            summary.samples == 0 ? 0 : digits(summary.lowest),
            summary.samples == 0 ? 0 : digits(summary.highest)};
        // Strictly longer is required, so the first of several equally long rows is kept.
        for (std::size_t column = 1; column < kColumnCount; ++column)
            if (sizes[column - 1] > length[column]) {
                length[column] = sizes[column - 1];
                longest[column] = static_cast<int>(row);
            }
        ++row;
    });
    return longest;
}

void PointListModel::setLooks(const std::vector<std::pair<int, QPen>>& looks) {
    std::map<int, QPixmap> marks;
    for (const auto& [point, pen] : looks) {
        QPixmap mark(kMarkSize);
        mark.fill(Qt::transparent);
        QPainter painter(&mark);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen stroke = pen;
        stroke.setWidthF(3);
        painter.setPen(stroke);
        painter.drawLine(QPointF(0, kMarkSize.height() / 2.0),
                         QPointF(kMarkSize.width(), kMarkSize.height() / 2.0));
        marks.emplace(point, mark);
    }
    // After the swap `marks` holds the old looks, so the loop repaints both the points that lost a
    // mark and those that have one now.
    std::swap(mLooks, marks);
    for (const auto* changed : {&marks, &mLooks})
        for (const auto& [point, mark] : *changed)
            emit dataChanged(index(point - 1, 0), index(point - 1, 0), {Qt::DecorationRole});
}

// Collects row spans, sorts them and walks them once, so overlapping or repeated ranges count each
// row once. Spans 0–4 and 3–6 give 5 rows, then the second is cut to 5–6 and adds 2, 7 in all.
RowChoice chosenRows(const QItemSelection& selection, int columns, std::size_t most,
                     const std::function<bool(int row)>& isRowSelected) {
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid())
            continue;
        if (range.left() == 0 && range.right() == columns - 1) {
            spans.emplace_back(range.top(), range.bottom());
            continue;
        }
        // Not a whole row: a row only the program's own calls choose in
        // part, so looked at one by one.
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (isRowSelected(row))
                spans.emplace_back(row, row);
    }
    std::sort(spans.begin(), spans.end());
    RowChoice choice;
    int next = 0; // the first row no span so far has taken
    for (auto [top, bottom] : spans) {
        top = std::max(top, next);
        if (top > bottom)
            continue;
        choice.count += static_cast<std::size_t>(bottom - top) + 1;
        // Only the listing stops at `most`; the count above still takes in the whole span.
        for (int row = top; row <= bottom && choice.first.size() < most; ++row)
            choice.first.push_back(row);
        next = bottom + 1;
    }
    return choice;
}
