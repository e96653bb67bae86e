#pragma once

#include "results/pointview.h"
#include "results/seriesindex.h"
#include "results/sharedindex.h"
#include "results/timeaxis.h"
#include "results/viewer/chartexport.h"

#include <QItemSelection>
#include <QMargins>
#include <QWidget>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Platform;
class PointChartView;
class PointListModel;
class QChart;
class QLayout;
class QCheckBox;
class QGraphicsSimpleTextItem;
class QCategoryAxis;
class QLabel;
class QLineEdit;
class QLineSeries;
class SeriesLegend;
class QPushButton;
class QTableView;
class QValueAxis;

// The point viewer of a results file: beside the chart, the list of every
// point of the file (name, samples, lowest, highest); the points chosen in
// the list are drawn together, every sample of each, with a sample axis, a
// value axis in the file's units (positive up), the zero line and the mark
// after sample 512 where the module's array W[1..512] ends. The mouse reads
// the value under the cursor, zooms with a rubber band or the wheel (never
// past the data), and a double-click or Home shows everything again; Esc
// closes the window. A check box shows points 1 to 4 with a legend. The
// chart exports as PNG or SVG, the shown series as CSV; "Zapisz moduł z
// tego punktu…" writes the module of the one shown point from "pusty.mod"
// beside the results file, "Zapisz moduły wszystkich punktów…" the module
// of every point into a folder with its record.
//
// With a time step (the field "Krok czasowy [s]": the step last given for
// the results folder, else the template's dtc default) the sample axis is
// shown as time in a unit that fits the view, the readout names the time,
// the CSV holds it, and "Zapisz COMTRADE…" writes the shown points as a
// recording; the check box "Oś czasu" goes back to samples. The chart keeps
// working in sample positions underneath, so that zoom and drawing are one
// on both axes.
//
// A window of its own, owned by `owner` (none for `velunor FILE`): a child
// window is not blocked by its owner's modal loop, and it goes when its
// owner is destroyed. It opens over its owner and deletes itself when
// closed.
//
// The window opens while its index is still being made: the list fills as
// the index settles the series, a note under it says how far it got, and
// `point` is shown once it is listed. The module buttons wait for the whole
// index. An index that fails (the file changed while it was read) is told
// in the error box and closes the window; one that finds no series too.
class PointViewer final : public QWidget {
    Q_OBJECT
public:
    PointViewer(Platform& platform, std::shared_ptr<const SharedIndex> index, int point,
                QWidget* owner);
    // Of an index made already.
    PointViewer(Platform& platform, ResultsIndex index, int point, QWidget* owner);
    ~PointViewer() override;

    int point() const noexcept { return mPoint; }
    const SharedIndex& sharedIndex() const noexcept { return *mShared; }
    // Points on show, in the list's order.
    std::vector<int> shownPoints() const;
    // Shows `points` (counted from 1), as choosing them in the list does.
    void showPoints(const std::vector<int>& points);
    // The value under the cursor at sample-axis position `x`, as the mouse
    // shows it.
    void showCursorAt(double x);
    // Back to the whole series, as a double-click or Home does.
    void resetZoom();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildChart();
    void buildList();
    // Takes in what the index has settled since the last call: rows, the
    // note, and at its end the whole index.
    void followIndex();
    // The row above the chart and the row of buttons below it.
    std::pair<QLayout*, QLayout*> buildControls();
    void layOut(QLayout* top, QLayout* bottom);

    // Draws what the list has chosen.
    void drawChosen();
    // Back to the choice last drawn, in the list and the check box.
    void keepListOnDrawn();
    const SampleRow& samplesOf(int point);
    // Hands each shown line the points it needs at the plot's width for
    // the visible samples; the samples themselves stay whole in mShown.
    void drawLines();
    void placeCutLabel();
    // The chart lays out one item per tick as soon as a range changes, and
    // only then says so: before a range grows (a new set of points, a reset
    // zoom), the tick step must already fit the wider range.
    void widenTicksFor(const ViewBounds& bounds);
    // After a zoom by the rubber band: the view stays on the data.
    void keepOnData();
    // Zooms the sample axis by `factor` about position `at` (the middle
    // when it is not in view).
    void zoomSamples(double factor, double at);
    // Shows the samples from `from` to `to`, kept on the data and at least
    // a few samples wide; the value axis follows what is visible.
    void showSamples(double from, double to);
    // The readout of the sample under the mouse, for the view as it is now.
    void refreshCursor();
    void placeLegend();
    // The list's columns and width for their widest cells.
    void fitList();
    QString noteText(std::size_t chosen) const;
    void exportPng();
    void exportSvg();
    void exportCsv();
    void exportComtrade();
    void saveModule();
    void saveAllModules();
    // The step the window starts with: remembered for the folder, else the
    // template's.
    void loadStep();
    // The template's step, shown in the field; none when it declares none.
    void takeTemplateStep();
    // The field's text taken as the step, or refused in place.
    void takeStep();
    bool timeShown() const { return mStep && mTimeAxisShown; }
    // The axis the view shows, samples or time, and the readout with it.
    void showAxis();
    // The time axis's ticks for the samples on show.
    void placeTimeTicks();
    // Asks for the file through the platform and writes `bytes` with the
    // safe save; the working directory stays where it is, as the step
    // windows read "transit.mod" from it. Every export goes through here:
    // a file the window reads (the results file, the template beside it,
    // by any name) is refused, the message naming the export by its
    // suffix ("plik PNG"), and nothing is written. Throws UserError.
    void exportTo(const QString& title, const QString& filter, const QString& suffix,
                  const QByteArray& bytes);
    QString suggestedPath(const QString& suffix) const;
    // The results file's folder and a file in it (the template), as the
    // core's bytes: a folder name that is no UTF-8 (8-bit letters from
    // another system) would not come back whole from a QString.
    std::string resultsFolder() const;
    std::string besideResults(const std::string& name) const;

    Platform& mPlatform;
    const std::shared_ptr<const SharedIndex> mShared;
    // Of the whole index, for the module buttons; null until it has ended.
    std::shared_ptr<const ResultsIndex> mComplete;
    // The file's path, and once the index has ended its size, stamp and
    // NUL line; its series stay in the shared index, not copied here.
    ResultsIndex mIndex;
    const int mPoint;
    // `mPoint` is to be shown once the index lists it.
    bool mAwaitingPoint = true;
    bool mIndexEnded = false;
    std::unique_ptr<SharedIndex::Listening> mListening;
    // A followIndex() is queued already.
    std::atomic<bool> mFollowQueued = false;
    std::map<int, SampleRow> mRead;
    QItemSelection mDrawnChoice;
    Shown mShown;
    std::vector<ChartLine> mLines;
    ViewBounds mBounds;
    bool mPlaced = false;
    std::optional<double> mStep;
    // The text the step was last taken from.
    QString mStepText;
    bool mTimeAxisShown = true;
    TimeUnit mTimeUnit;

    PointListModel* mListModel = nullptr;
    QTableView* mList = nullptr;
    QCheckBox* mShowFour = nullptr;
    QPushButton* mSaveModule = nullptr;
    QPushButton* mSaveAll = nullptr;
    QPushButton* mSaveComtrade = nullptr;
    QLabel* mIndexNote = nullptr;
    PointChartView* mView = nullptr;
    QChart* mChart = nullptr;
    QValueAxis* mSampleAxis = nullptr;
    QValueAxis* mValueAxis = nullptr;
    QCategoryAxis* mTimeAxis = nullptr;
    QLineEdit* mStepField = nullptr;
    QLabel* mStepNote = nullptr;
    QCheckBox* mTimeAxisBox = nullptr;
    QLineSeries* mCutMark = nullptr;
    QGraphicsSimpleTextItem* mCutLabel = nullptr;
    SeriesLegend* mLegend = nullptr;
    QMargins mChartMargins;
    QLabel* mCursorLabel = nullptr;
    QLabel* mNoteLabel = nullptr;
};

// A new viewer of the results file `resultsPath`, showing `point`, with an
// index of its own started. Throws UserError "Cannot open file ..." for a
// file that cannot be opened.
PointViewer* newPointViewer(Platform& platform, const std::string& resultsPath, int point,
                            QWidget* owner);
// A new viewer of the file `index` is (being) made of. Throws UserError
// "Cannot open file ..." for a file that cannot be opened.
PointViewer* newPointViewer(Platform& platform, std::shared_ptr<const SharedIndex> index, int point,
                            QWidget* owner);
