#pragma once

#include "results/pointview.h"

#include <QWidget>

#include <string>

class Platform;
class PointChartView;
class QChart;
class QCheckBox;
class QGraphicsSimpleTextItem;
class QLabel;
class QLineSeries;
class QValueAxis;

// The point viewer: the whole stored series of one point of the results
// window (all samples, up to 1001) with a sample axis, a value axis in the
// file's units (positive up), the zero line and the mark after sample 512
// where the module's array W[1..512] ends. The mouse reads the value under
// the cursor, zooms with a rubber band or the wheel, and a double-click or
// Home shows everything again. A check box shows all four points with a
// legend; the chart exports as PNG or SVG, the shown series as CSV.
//
// A window of its own, owned by `owner`: a child window is not blocked by
// its owner's modal loop, and it goes when its owner is destroyed. It
// deletes itself when closed. The results file's name goes into the title.
class PointViewer final : public QWidget {
    Q_OBJECT
public:
    PointViewer(Platform& platform, const SampleTable& samples, int point,
                const std::string& resultsPath, QWidget* owner);
    ~PointViewer() override;

    int point() const noexcept { return mPoint; }
    // Points on show: mPoint alone, or 1 to 4 with the check box.
    const ShownPoints& shownPoints() const noexcept { return mShown; }
    // The value under the cursor at sample-axis position `x`, as the mouse
    // shows it.
    void showCursorAt(double x);
    // Back to the whole series, as a double-click or Home does.
    void resetZoom();

private:
    void showPoints();
    void placeCutLabel();
    // The chart lays out one item per tick as soon as a range changes, and
    // only then says so: before a range grows (a new set of points, a reset
    // zoom), the tick step must already fit the wider range.
    void widenTicksFor(const ViewBounds& bounds);
    void exportPng();
    void exportSvg();
    void exportCsv();
    // Asks for the file through the platform and writes `bytes` with the
    // safe save; the working directory stays where it is, as the step
    // windows read "transit.mod" from it. Throws UserError.
    void exportTo(const QString& title, const QString& filter, const QString& suffix,
                  const QByteArray& bytes);
    QString suggestedPath(const QString& suffix) const;

    Platform& mPlatform;
    const SampleTable mSamples;
    const int mPoint;
    const std::string mResultsPath;
    ShownPoints mShown;
    ViewBounds mBounds;

    QCheckBox* mShowAll = nullptr;
    PointChartView* mView = nullptr;
    QChart* mChart = nullptr;
    QValueAxis* mSampleAxis = nullptr;
    QValueAxis* mValueAxis = nullptr;
    QLineSeries* mCutMark = nullptr;
    QGraphicsSimpleTextItem* mCutLabel = nullptr;
    QLabel* mCursorLabel = nullptr;
    QLabel* mNoteLabel = nullptr;
};
