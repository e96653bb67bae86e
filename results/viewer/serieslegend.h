#pragma once

#include <QFont>
#include <QGraphicsItem>
#include <QPen>
#include <QString>

#include <cstddef>
#include <vector>

// The pen of the shown series at `place` (counted from 0, in the list's
// order): a colour of its own for each of the first ten, the same colours
// dashed for the next ten, so that every one of the points a chart shows
// together is told apart.
QPen seriesPen(std::size_t place);

// The legend of a chart of several series, beside its plot: one row per
// series, a stroke of its pen and its whole name, in as many columns as
// the height given takes. It never shortens a name: its width is what the
// widest name needs, and the chart leaves it that room.
class SeriesLegend final : public QGraphicsItem {
public:
    struct Entry {
        QPen pen;
        QString name;
    };

    explicit SeriesLegend(QGraphicsItem* parent);

    void setEntries(std::vector<Entry> entries);
    const std::vector<Entry>& entries() const noexcept { return mEntries; }
    // Rows and columns for a legend at most `height` high.
    void fitHeight(double height);
    // The width the legend takes, with the gap before it.
    double width() const noexcept;
    // Where entry `i`'s stroke starts, in the legend's coordinates.
    QPointF strokeStart(std::size_t i) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QSizeF cell() const;

    std::vector<Entry> mEntries;
    QFont mFont;
    int mRows = 1;
};
