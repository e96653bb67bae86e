#pragma once

#include "results/sharedindex.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QItemSelection>
#include <QPen>
#include <QPixmap>
#include <QSize>

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Every point of a results file, one row each: what the core says of it
// (name, samples, lowest, highest), the sign of a value no module takes,
// and the look of each point on show. The rows are the series the index
// has settled so far (grow), all of them once it has ended.
class PointListModel final : public QAbstractTableModel {
public:
    static constexpr int kColumnCount = 4;
    static constexpr QSize kMarkSize{24, 12};

    // `index` outlives the model. No row until the first grow().
    PointListModel(const SharedIndex& index, QObject* parent);

    // The rows up to `settled` (the index's count of final series), added
    // at the end.
    void grow(std::size_t settled);

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& at, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Why no module comes of `point`: the value and its line, read from the
    // file once; empty for a point that gives one.
    std::string faultNote(int point) const;
    // For each column the row with its longest text, found in one pass
    // that makes no text (a file may hold millions of points): every name
    // has the room of a mark, so its widest cell is the last row's.
    std::array<int, kColumnCount> longestRows() const;
    // The marks of the points on show: a stroke of each one's pen.
    void setLooks(const std::vector<std::pair<int, QPen>>& looks);

private:
    SeriesSummary summaryOf(int row) const;

    const SharedIndex& mIndex;
    int mRows = 0;
    const QIcon mFaultIcon;
    mutable std::map<int, std::string> mFaults;
    std::map<int, QPixmap> mLooks;
    const QPixmap mBlank;
};

// What a selection of whole rows chooses: how many rows, and the first
// `most` of them in order. Read from the selection's ranges, so that a
// choice of a million rows costs no more than one of a few (the model's
// own selectedRows() looks at every cell of every row and keeps each).
// A range of some columns only counts where the rows' other columns are
// chosen too (isRowSelected).
struct RowChoice {
    std::size_t count = 0;
    std::vector<int> first;
    friend bool operator==(const RowChoice&, const RowChoice&) = default;
};
RowChoice chosenRows(const QItemSelection& selection, int columns, std::size_t most,
                     const std::function<bool(int row)>& isRowSelected);
