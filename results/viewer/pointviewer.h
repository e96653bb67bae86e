#pragma once

#include "results/atp/atpfile.h"
#include "results/mixedview.h"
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
class QDragEnterEvent;
class QDropEvent;
class QTreeWidget;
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
// "Dodaj przebiegi ATP…" (or a .pl4 or .cfg file dropped on the window)
// opens an ATP output or a COMTRADE recording: its variables are listed
// under the file's name beside the points, and any choice of both is drawn
// on one time axis, a variable's sample at time t at sample position
// t/step + 1; variables of another unit than the first shown series' get a
// second value axis on the right. Without a step, variables are shown alone
// on a time axis of their file's own step. The exports hold them too, and
// refuse to write over an opened file.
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
    // Of an ATP output or COMTRADE recording alone, without a results file:
    // its first variable shown, the points' list and the module buttons
    // hidden.
    PointViewer(Platform& platform, std::unique_ptr<AtpFile> atpFile, QWidget* owner);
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
    // Opens the ATP output or COMTRADE recording at `path` (as the core's
    // bytes) and lists its variables, as "Dodaj przebiegi ATP…" does; a
    // file refused is told in the error box and nothing else changes.
    void addAtpFile(const std::string& path);
    // Variables on show, as (file counted from 0, variable counted from 0),
    // in the list's order.
    std::vector<std::pair<std::size_t, std::size_t>> shownVariables() const;
    // Shows `variables` beside the points chosen, as choosing them in the
    // list of ATP variables does.
    void showVariables(const std::vector<std::pair<std::size_t, std::size_t>>& variables);

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    PointViewer(Platform& platform, std::shared_ptr<const SharedIndex> index, int point,
                QWidget* owner, bool atpAlone);
    // The list of ATP variables, one section a file.
    void buildAtpList();
    void addAtp();
    // The step the axis shows time in: the step given, else with variables
    // alone on show their first file's own step.
    std::optional<double> axisStep() const;
    // The variables chosen in their list, read once.
    std::vector<std::pair<std::size_t, std::size_t>> chosenVariables() const;
    std::vector<double> valuesOf(std::size_t file, std::size_t variable) const;
    // Lists the variables of `file` under its name.
    void listAtpFile(std::unique_ptr<AtpFile> file);
    // Chooses `variables` in their list, quietly.
    void selectVariables(const std::vector<std::pair<std::size_t, std::size_t>>& variables);
    // The value axes' ranges for the sample-axis positions `from` to `to`.
    void rangeValuesFor(double from, double to, bool whole);
    // Each opened ATP file that an export must not overwrite, and its role.
    void refuseOverAtpFiles(const std::string& path, const std::string& what) const;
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
    bool timeShown() const { return axisStep() && mTimeAxisShown; }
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

    // No results file: an ATP file alone.
    const bool mAtpAlone;
    struct OpenedAtp {
        std::unique_ptr<AtpFile> file;
        // Its name without the folder, as the core's bytes.
        std::string name;
    };
    std::vector<OpenedAtp> mAtpFiles;
    std::vector<std::pair<std::size_t, std::size_t>> mShownKeys;
    ShownVariables mShownVariables;
    // A line of a shown variable: its sample-axis positions.
    struct VariableLine {
        QLineSeries* series;
        std::vector<double> positions;
        std::size_t variable;
        bool second;
    };
    std::vector<VariableLine> mVariableLines;
    // The points chosen could not be drawn beside variables without a step.
    bool mPointsLeftOut = false;
    // The left axis shows values with fractions (variables on it).
    bool mFineLeft = false;
    // What is shown must be drawn again (a step given, a file opened anew).
    bool mStale = false;
    AxisRange mSecondBounds;
    QTreeWidget* mAtpList = nullptr;
    QPushButton* mAddAtp = nullptr;
    QValueAxis* mSecondAxis = nullptr;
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
// A new viewer of the ATP output or COMTRADE recording `atpPath` alone.
// Throws UserError with the reader's message for a file refused.
PointViewer* newAtpViewer(Platform& platform, const std::string& atpPath, QWidget* owner);
