/*
 * Shows points of a results file and variables of ATP or COMTRADE files as lines on one chart, and
 * saves them as images, CSV, COMTRADE or modules. The index of the results file grows on another
 * thread; followIndex takes its state in on the window's thread and lengthens the list. A choice
 * in either list leads to drawChosen, which reads the data, rebuilds the series and sets the
 * bounds that zooming and panning stay within. Horizontal positions are sample numbers throughout,
 * and the time axis merely labels the same range. A change of the sample axis's range or of the
 * plot area makes drawLines refill the lines for the view.
 */
#include "results/viewer/pointviewer.h"

#include "common/usererror.h"
#include "common/versiontext.h"
#include "results/atp/atpcsv.h"
#include "results/atp/comtradewriter.h"
#include "results/atp/recording.h"
#include "results/atp/timestep.h"
#include "results/drawnline.h"
#include "results/modulerecord.h"
#include "results/viewer/pointchartview.h"
#include "results/viewer/pointlistmodel.h"
#include "results/viewer/serieslegend.h"
#include "results/viewer/stepmemory.h"

#include "common/devicename.h"
#include "common/fileclash.h"
#include "common/filereader.h"
#include "common/os/paths.h"
#include "common/polishcount.h"
#include "common/safefile.h"
#include "common/ui/corebytes.h"
#include "common/ui/errorbox.h"
#include "common/ui/platform.h"

#include <QCategoryAxis>
#include <QChart>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QMetaObject>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <tuple>

namespace {

// Serves as an open bound when the values of a whole variable are wanted, and as the first
// distance to beat in the search for the nearest line.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

const char* const kCursorHint =
    "Przeciągnij myszą, aby powiększyć fragment; kółko myszy lub + i - przybliża i oddala "
    "próbki wokół kursora, Shift z kółkiem przesuwa; dwuklik lub Home pokazuje cały przebieg.";
// The title of every box of the modules of all points.
const char* const kAllModulesTitle = "Moduły wszystkich punktów";

// The narrowest view of the sample axis, in samples.
constexpr double kNarrowestView = 4;
// A line across the data: the view never leaves it.
QLineSeries* referenceLine(QPointF from, QPointF to, const QPen& pen) {
    // The line has no parent here: the chart takes it over in addSeries and deletes it in
    // removeAllSeries, so a pointer kept to it must be dropped at that time.
    auto* line = new QLineSeries;
    line->setPen(pen);
    line->append(from);
    line->append(to);
    return line;
}

// A range of at most `width` inside [low, high] that moves as little as
// possible from [min, max].
std::pair<double, double> keptInside(double min, double max, double low, double high) {
    // The width is kept and the range slides: 90 to 130 inside 0 to 100 has width 40 and becomes
    // 60 to 100, and -5 to 15 becomes 0 to 20. A range wider than the bounds crosses at least one
    // of them and so becomes exactly low to high.
    const double width = std::min(max - min, high - low);
    if (min < low)
        return {low, low + width};
    if (max > high)
        return {high - width, high};
    return {min, max};
}

// Where a NUL byte ends the results file's text, the series after it are
// missing from the list: said under every chart.
std::string nulNote(const ResultsIndex& index) {
    // The separator comes with the note, so that the result can be appended to other text as it is
    // and adds nothing where there is no NUL.
    const std::string note = resultsNulNote(index);
    return note.empty() ? note : "; " + note;
}

// The Polish forms for one, for a few and for many, from which counted takes the one that fits the
// number.
inline constexpr CountedNoun kAtpNoun{"przebieg ATP", "przebiegi ATP", "przebiegów ATP"};

// Whether `path` names a file "Dodaj przebiegi ATP…" opens: a .pl4 or a
// .cfg, in any case.
bool atpFileName(const QString& path) {
    // Just the name is looked at; what the file holds shows when openAtpFile reads it.
    return path.endsWith(".pl4", Qt::CaseInsensitive) || path.endsWith(".cfg", Qt::CaseInsensitive);
}

// The files of a drop that "Dodaj przebiegi ATP…" opens.
QStringList droppedAtpFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    // Files that are not local or have another extension are passed over, so a mixed drop still
    // gives those that can be opened, in the order of the drop.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && atpFileName(url.toLocalFile()))
            files.push_back(url.toLocalFile());
    return files;
}

// The range of values from `low` to `high` that a view holds, also of an
// empty one.
struct ValueSpan {
    // The span starts inside out, so that the first take sets both ends: after take(2, 5) it is 2
    // to 5. A NaN handed to take loses both comparisons and leaves the span as it was.
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void take(double from, double to) {
        low = std::min(low, from);
        high = std::max(high, to);
    }
    // A span of one value, with low equal to high, is not empty; the starting infinities are.
    // Asking for "not low <= high" tells the two apart.
    bool empty() const { return !(low <= high); }
};

// Points 1 to `last`.
std::vector<int> firstPoints(int last) {
    // A `last` below 1 gives an empty list, as for a list of points that has no rows yet.
    std::vector<int> points;
    for (int point = 1; point <= last; ++point)
        points.push_back(point);
    return points;
}

} // namespace

// The window returned is not shown yet, and it deletes itself when it is closed
// (WA_DeleteOnClose), so a caller must not delete it after that or go on using the pointer.
PointViewer* newPointViewer(Platform& platform, const std::string& resultsPath, int point,
                            QWidget* owner) {
    // A file that cannot be opened is told at once, before any window; the
    // rest of what can fail comes with the index.
    const FileReader opened(resultsPath);
    return new PointViewer(platform, std::make_shared<const SharedIndex>(resultsPath), point,
                           owner);
}

// Takes an index that exists already, which other holders of the pointer may go on using. The path
// is opened here as well, as the file may have gone since the index was begun.
PointViewer* newPointViewer(Platform& platform, std::shared_ptr<const SharedIndex> index, int point,
                            QWidget* owner) {
    const FileReader opened(index->path());
    return new PointViewer(platform, std::move(index), point, owner);
}

// The ATP file is opened while the argument is made, so a file that cannot be read throws before
// the window's constructor runs.
PointViewer* newAtpViewer(Platform& platform, const std::string& atpPath, QWidget* owner) {
    return new PointViewer(platform, openAtpFile(atpPath), owner);
}

// An index already made is wrapped in a SharedIndex, so that the window follows it in the same way
// as one still being built.
PointViewer::PointViewer(Platform& platform, ResultsIndex index, int point, QWidget* owner)
    : PointViewer(platform, std::make_shared<const SharedIndex>(std::move(index)), point, owner) {}

PointViewer::PointViewer(Platform& platform, std::shared_ptr<const SharedIndex> index, int point,
                         QWidget* owner)
    : PointViewer(platform, std::move(index), point, owner, false) {}

// A window without a results file gets an empty index and the flag atpAlone, which hides the
// points' controls and keeps followIndex from waiting for a point or reporting an empty file.
PointViewer::PointViewer(Platform& platform, std::unique_ptr<AtpFile> atpFile, QWidget* owner)
    : PointViewer(platform, std::make_shared<const SharedIndex>(ResultsIndex{}), 1, owner, true) {
    // The constructor delegated to has built the widgets by now; listAtpFile needs the tree, the
    // chart and the labels to be there.
    listAtpFile(std::move(atpFile));
    // The first variable of the first file is shown at once, so that the window does not open on
    // an empty chart. A file without variables leaves the choice empty.
    if (!mAtpFiles.front().file->variables().empty())
        showVariables({{0, 0}});
}

// The constructor the others end in. The order of the building calls matters: layOut places what
// the four before it made, and loadStep and showAxis write to the cursor label, which exists only
// after layOut.
PointViewer::PointViewer(Platform& platform, std::shared_ptr<const SharedIndex> index, int point,
                         QWidget* owner, bool atpAlone)
    : QWidget(owner, Qt::Window)
    , mPlatform(platform)
    , mShared(std::move(index))
    , mPoint(point)
    , mAtpAlone(atpAlone) {
    // Until the index is finished mIndex knows nothing but its path; followIndex fills in the
    // size, the stamp and the place of a NUL at the end.
    mIndex.path = mShared->path();
    // The point asked for may not be indexed yet. The flag stays up until the list has grown to it
    // or the index has ended.
    mAwaitingPoint = !mAtpAlone;
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("PointViewer");
    setAcceptDrops(true);
    buildChart();
    buildList();
    buildAtpList();
    const auto [top, bottom] = buildControls();
    layOut(top, bottom);
    // loadStep ends with showAxis itself, so just the window without a results file, which has no
    // remembered step to look up, has to call it here.
    if (!mAtpAlone)
        loadStep();
    else
        showAxis();
    resize(1100, 620);
    // Told on the index's thread; taken in on this one, one call queued at
    // a time (each takes in all there is).
    mListening = mShared->listen([this] {
        // The exchange returns the earlier value: while one call waits in the queue, further news
        // adds none. An index that reports often thus cannot flood the window's event queue.
        if (!mFollowQueued.exchange(true))
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Lowered before the state is read. News that comes during followIndex then
                    // queues another call; lowered afterwards, the flag would swallow that news.
                    mFollowQueued = false;
                    followIndex();
                },
                Qt::QueuedConnection);
    });
    // Takes in what the index had reached before the listener was registered, without waiting for
    // further news from it.
    followIndex();
}

// No call from the index's thread outlives the token; one queued already
// goes with the window.
PointViewer::~PointViewer() {
    mListening.reset();
    // The field loses the focus as the window's widgets go, after this
    // window's own part has gone: its text is no step to take then.
    mStepField->disconnect(this);
}

// Takes the index's present state into the list, the note and the buttons, on the window's thread.
// It may be called with nothing new to tell. Once the end has been taken in, mIndexEnded turns
// later calls away, so that the last redraw and a closing error message come once.
void PointViewer::followIndex() {
    if (mIndexEnded)
        return;
    const SharedIndex::State state = mShared->state();
    // Asked before grow, which adds the rows: afterwards the list would no longer look empty and
    // the columns would not be fitted to the first rows.
    const bool firstRows = mListModel->rowCount({}) == 0 && state.settled > 0;
    mListModel->grow(state.settled);
    if (state.finished) {
        mIndexEnded = true;
        // The complete index is null where indexing failed. The code below and the module saves
        // take that null as "no whole index", and state.failure then holds the text for the user.
        mComplete = state.complete;
        if (mComplete) {
            // The stamp copied here is the identity of the file that was indexed; saveAllModules
            // and exportComtrade compare the file on the disk with it later.
            mIndex.size = mComplete->size;
            mIndex.stamp = mComplete->stamp;
            mIndex.nulLine = mComplete->nulLine;
        }
        mIndexNote->hide();
    } else {
        mIndexNote->setText(
            QString::fromUtf8("Indeksowanie pliku wyników… %1 %").arg(state.percent()));
        mIndexNote->show();
    }
    mSaveAll->setEnabled(mComplete != nullptr);
    // Its start time is the last write of the file indexed whole.
    mSaveComtrade->setEnabled(mComplete != nullptr || mAtpAlone);
    // The columns are fitted at the first rows, so that the list is readable early, and at the
    // end, when the longest cells are known. Fitting at every growth would keep moving the
    // splitter under the user's hand.
    if (firstRows || state.finished)
        fitList();
    guarded(mPlatform, [&] {
        // With point 500 asked for and 200 rows listed the window goes on waiting. At the end of
        // the index it stops waiting even if the file has fewer points; showPoints then selects no
        // row for it.
        if (mAwaitingPoint && (mListModel->rowCount({}) >= mPoint || state.finished)) {
            // Lowered before showPoints, so that a point that cannot be read is tried once and not
            // again at each further piece of news.
            mAwaitingPoint = false;
            showPoints({mPoint});
        } else if (state.finished) {
            // The note under the chart learns of a NUL, the buttons of the
            // whole index.
            drawChosen();
        }
    });
    // drawChosen sets this button too, but it returns early when the choice is unchanged, and then
    // the arrival of the whole index would leave the button grey.
    mSaveModule->setEnabled(mShown.size() == 1 && mComplete);
    // Told once the window is on show, not from its constructor.
    if (state.finished && !mAtpAlone && (!mComplete || mComplete->series.empty())) {
        // An index that ended well but without a series has no failure text of its own, so it gets
        // a fixed one. The text is copied into the queued call, which runs after this function has
        // returned.
        const std::string failure = mComplete ? std::string(kNoSeriesError) : state.failure;
        QMetaObject::invokeMethod(
            this,
            [this, failure] {
                showErrorBox(mPlatform, failure);
                close();
            },
            Qt::QueuedConnection);
    }
}

// Makes the chart, its axes, the legend and the view, and connects them. The handlers set here
// keep the rest in step: whatever changes a range or the plot area, the ticks, labels, lines and
// readout follow without the caller asking for it.
void PointViewer::buildChart() {
    mChart = new QChart;
    // drawLines replaces the points of the lines at each change of the view, and an animation
    // would run after every such replacement.
    mChart->setAnimationOptions(QChart::NoAnimation);
    mSampleAxis = new QValueAxis(mChart);
    mSampleAxis->setTitleText(QString::fromUtf8("numer próbki"));
    mValueAxis = new QValueAxis(mChart);
    mValueAxis->setTitleText(QString::fromUtf8("wartość (w jednostkach pliku wyników)"));
    // The values of variables in another unit, on the right.
    mSecondAxis = new QValueAxis(mChart);
    mSecondAxis->setVisible(false);
    for (QValueAxis* axis : {mSampleAxis, mValueAxis, mSecondAxis}) {
        axis->setLabelFormat(axis == mSecondAxis ? "%g" : "%.0f");
        // Ticks on whole multiples of a 1-2-5 step, kept readable at every
        // zoom.
        axis->setTickInterval(1);
        // Dynamic ticks are counted from the anchor: with anchor 0 and an interval of 20 they fall
        // on -20, 0, 20 and so on, wherever the view starts. The cost is that a small interval on
        // a wide range gives a great many ticks, which widenTicksFor guards against.
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(0);
        connect(axis, &QValueAxis::rangeChanged, this, [this, axis](qreal min, qreal max) {
            // The right axis holds just variables, so its step may be a fraction. The left one
            // gets such a step when a variable is drawn on it, and whole steps while it holds the
            // points alone.
            const bool fine = axis == mSecondAxis || (axis == mValueAxis && mFineLeft);
            axis->setTickInterval(fine ? fineTickStep(max - min) : tickStep(max - min));
            placeCutLabel();
            // The ticks come before the readout, as placeTimeTicks chooses the time unit that the
            // readout uses. The lines hold just the points for the view they were made for, so a
            // new range needs them drawn again.
            if (axis == mSampleAxis) {
                placeTimeTicks();
                drawLines();
                refreshCursor();
            }
        });
    }
    mChart->addAxis(mSampleAxis, Qt::AlignBottom);
    mChart->addAxis(mValueAxis, Qt::AlignLeft);
    mChart->addAxis(mSecondAxis, Qt::AlignRight);
    // Values with fractions are told with the decimal comma.
    QLocale polish(QLocale::Polish, QLocale::Poland);
    // Without this option the Polish locale would put separators between groups of digits in the
    // axis labels.
    polish.setNumberOptions(QLocale::OmitGroupSeparator);
    mChart->setLocale(polish);
    // The time axis draws the sample axis's range with labels of time and
    // holds no series: the lines stay in sample positions, and the two
    // axes take turns on the chart.
    mTimeAxis = new QCategoryAxis(mChart);
    // A category's label would otherwise stand in the middle of its stretch; here it has to stand
    // at the position the tick marks.
    mTimeAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    mTimeAxis->setVisible(false);
    mChart->addAxis(mTimeAxis, Qt::AlignBottom);
    // An item of the chart and not one of its series, so Qt does not move it with the axes:
    // placeCutLabel has to be called whenever the view or the plot area changes.
    mCutLabel = new QGraphicsSimpleTextItem(mChart);
    mCutLabel->setZValue(10);
    // SeriesLegend takes the place of the chart's own legend, which stays hidden; attach still
    // sets the visibility of that legend's markers.
    mChart->legend()->hide();
    mLegend = new SeriesLegend(mChart);
    mLegend->setZValue(10);
    // The margins as they were without a legend. placeLegend adds the legend's width to these and
    // not to the current ones, which would grow at each call.
    mChartMargins = mChart->margins();
    // The plot area changes with the window's size, the margins and the width of the axis labels.
    // The label and the legend are placed by its edges, and the lines are thinned to its width in
    // pixels.
    connect(mChart, &QChart::plotAreaChanged, this, [this] {
        placeCutLabel();
        placeLegend();
        drawLines();
        refreshCursor();
    });

    mView = new PointChartView(mChart, this);
    mView->setObjectName("chartView");
    connect(mView, &PointChartView::cursorMoved, this, &PointViewer::showCursorAt);
    connect(mView, &PointChartView::resetAsked, this, &PointViewer::resetZoom);
    connect(mView, &PointChartView::zoomAsked, this, &PointViewer::zoomSamples);
    // The part is a share of the view's width: with 100 to 300 on show, 0.1 asks for 120 to 320.
    // showSamples stops the move at the end of the data.
    connect(mView, &PointChartView::panAsked, this, [this](double part) {
        const double width = mSampleAxis->max() - mSampleAxis->min();
        showSamples(mSampleAxis->min() + part * width, mSampleAxis->max() + part * width);
    });
    // The band drawn with the mouse can reach beyond the data, so the ranges it leaves are pushed
    // back onto them.
    connect(mView, &PointChartView::bandZoomed, this, &PointViewer::keepOnData);
}

void PointViewer::buildList() {
    mListModel = new PointListModel(*mShared, this);
    mList = new QTableView(this);
    mList->setObjectName("pointList");
    mList->setModel(mListModel);
    mList->setSelectionBehavior(QAbstractItemView::SelectRows);
    mList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mList->verticalHeader()->hide();
    // Widths of their own at the first showing (fitList): resizing to the
    // contents looks at some thousand rows only.
    mList->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    mList->horizontalHeader()->setStretchLastSection(false);
    mList->setWordWrap(false);
    mList->setIconSize(PointListModel::kMarkSize);
    mList->setTextElideMode(Qt::ElideRight);
    mIndexNote = new QLabel(this);
    mIndexNote->setObjectName("indexNote");
    mIndexNote->hide();
    // Connected after setModel, since that call gives the view a new selection model. Setting
    // another model later would need this connection made again.
    connect(mList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        guarded(mPlatform, [this] {
            // A point that cannot be read (the file changed) leaves the list
            // on what the chart and the title still show.
            try {
                drawChosen();
                // Taken after drawChosen has succeeded, so mDrawnChoice is the last selection that
                // was really drawn and the one to go back to after a failure.
                mDrawnChoice = mList->selectionModel()->selection();
            } catch (...) {
                keepListOnDrawn();
                throw;
            }
        });
    });
}

void PointViewer::buildAtpList() {
    mAtpList = new QTreeWidget(this);
    mAtpList->setObjectName("atpList");
    mAtpList->setColumnCount(2);
    mAtpList->setHeaderLabels({QString::fromUtf8("przebieg ATP"), QString::fromUtf8("jednostka")});
    mAtpList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mAtpList->setRootIsDecorated(true);
    mAtpList->setUniformRowHeights(true);
    mAtpList->setTextElideMode(Qt::ElideRight);
    // Shown by listAtpFile with the first file; until then it takes no room under the list of
    // points, and fitList leaves it out of the width.
    mAtpList->hide();
    connect(mAtpList, &QTreeWidget::itemSelectionChanged, this, [this] {
        guarded(mPlatform, [this] {
            try {
                drawChosen();
            } catch (...) {
                // drawChosen changes mShownKeys after all reading is done, so when a read throws
                // they still name the variables on the chart and the tree can be set back to them.
                keepListOnDrawn();
                throw;
            }
        });
    });
}

// Sets both lists and the box of points 1–4 back to what the chart shows, after a new choice could
// not be drawn. The select on the point list does signal, unlike selectVariables; where that
// choice is on the chart already, drawChosen merely writes the note again.
void PointViewer::keepListOnDrawn() {
    selectVariables(mShownKeys);
    mList->selectionModel()->select(mDrawnChoice, QItemSelectionModel::ClearAndSelect);
    // Without the blocker, setChecked would emit toggled, whose handler calls showPoints and would
    // replace the choice just restored.
    const QSignalBlocker quiet(mShowFour);
    mShowFour->setChecked(mShown.size() > 1 && shownPoints() == firstPoints(kPointCount));
}

// Makes the two rows of controls and returns them without a parent; layOut adds them to the
// window's layout, which takes them over. The buttons used later by other methods are kept in
// members.
std::pair<QLayout*, QLayout*> PointViewer::buildControls() {
    mShowFour = new QCheckBox(QString::fromUtf8("Pokaż punkty 1–4"), this);
    mShowFour->setObjectName("showAllPoints");
    // Ticking the box asks for points 1 to kPointCount, or fewer where the list is shorter.
    // Clearing it goes back to mPoint, the point the window was opened on.
    connect(mShowFour, &QCheckBox::toggled, this, [this](bool four) {
        showPoints(four ? firstPoints(std::min(kPointCount, mListModel->rowCount({})))
                        : std::vector<int>{mPoint});
    });
    auto* whole = new QPushButton(QString::fromUtf8("Cały przebieg"), this);
    whole->setObjectName("wholeSeries");
    connect(whole, &QPushButton::clicked, this, [this] { resetZoom(); });
    auto* home = new QShortcut(QKeySequence(Qt::Key_Home), this);
    connect(home, &QShortcut::activated, this, [this] { resetZoom(); });
    // "+" is Shift and "=" on many keyboards, and "=" alone zooms in too.
    for (const auto& [key, factor] : {std::pair{QKeyCombination(Qt::Key_Plus), kZoomStep},
                                      std::pair{Qt::ShiftModifier | Qt::Key_Plus, kZoomStep},
                                      std::pair{QKeyCombination(Qt::Key_Equal), kZoomStep},
                                      std::pair{QKeyCombination(Qt::Key_Minus), 1 / kZoomStep}}) {
        auto* zoom = new QShortcut(QKeySequence(key), this);
        // The factor is copied into the handler, as the pair it comes from is gone when the key is
        // pressed. The zoom goes about the sample under the mouse; zoomSamples takes the middle
        // where there is none.
        connect(zoom, &QShortcut::activated, this,
                [this, factor = factor] { zoomSamples(factor, mView->cursorSample()); });
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // Buttons made here run a method of the window under guarded, so that what the saving methods
    // throw, a refusal as well as a failed write, is handled in one place and not in each of them.
    const auto button = [this](const char* name, const char* text, void (PointViewer::*run)()) {
        auto* pushButton = new QPushButton(QString::fromUtf8(text), this);
        pushButton->setObjectName(name);
        connect(pushButton, &QPushButton::clicked, this,
                [this, run] { guarded(mPlatform, [this, run] { (this->*run)(); }); });
        return pushButton;
    };
    mSaveModule = button("saveModule", "Zapisz &moduł z tego punktu…", &PointViewer::saveModule);
    auto* close = new QPushButton(QString::fromUtf8("Zamknij"), this);
    close->setObjectName("closeViewer");
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(mSaveModule);
    mSaveAll =
        button("saveAllModules", "Zapisz moduły wszystkich punktów…", &PointViewer::saveAllModules);
    bottom->addWidget(mSaveAll);
    mAddAtp = button("addAtp", "Dodaj przebiegi &ATP…", &PointViewer::addAtp);
    bottom->addWidget(mAddAtp);
    bottom->addStretch();
    bottom->addWidget(button("exportPng", "Zapisz &PNG…", &PointViewer::exportPng));
    bottom->addWidget(button("exportSvg", "Zapisz &SVG…", &PointViewer::exportSvg));
    bottom->addWidget(button("exportCsv", "Zapisz &CSV…", &PointViewer::exportCsv));
    mSaveComtrade = button("exportComtrade", "Zapisz COM&TRADE…", &PointViewer::exportComtrade);
    bottom->addWidget(mSaveComtrade);
    bottom->addWidget(close);

    mStepField = new QLineEdit(this);
    mStepField->setObjectName("timeStep");
    mStepField->setPlaceholderText(QString::fromUtf8("brak (próbki)"));
    mStepField->setToolTip(
        QString::fromUtf8("Krok czasowy serii w sekundach, np. 1e-7 albo 0,0000001; próbka n "
                          "leży w chwili (n − 1)·krok. Zapamiętywany dla folderu pliku wyników."));
    mStepField->setMaximumWidth(mStepField->fontMetrics().horizontalAdvance("0,000000001") + 24);
    // The signal comes at Enter and again when the field loses the focus, so takeStep has to bear
    // being called with a text it has taken already.
    connect(mStepField, &QLineEdit::editingFinished, this,
            [this] { guarded(mPlatform, [this] { takeStep(); }); });
    auto* stepLabel = new QLabel(QString::fromUtf8("&Krok czasowy [s]"), this);
    stepLabel->setBuddy(mStepField);
    mTimeAxisBox = new QCheckBox(QString::fromUtf8("&Oś czasu"), this);
    mTimeAxisBox->setObjectName("timeAxis");
    // Ticked before the signal is connected: the handler calls showAxis, which writes to the
    // cursor label, and layOut has not made that yet.
    mTimeAxisBox->setChecked(true);
    connect(mTimeAxisBox, &QCheckBox::toggled, this, [this](bool time) {
        mTimeAxisShown = time;
        showAxis();
    });
    mStepNote = new QLabel(this);
    mStepNote->setObjectName("timeStepNote");

    auto* top = new QHBoxLayout;
    top->addWidget(mShowFour);
    top->addSpacing(16);
    top->addWidget(stepLabel);
    top->addWidget(mStepField);
    top->addWidget(mTimeAxisBox);
    top->addWidget(mStepNote, 1);
    top->addWidget(whole);
    // Without a results file: no points, no modules, no step of theirs.
    if (mAtpAlone)
        for (QWidget* widget : std::initializer_list<QWidget*>{mShowFour, stepLabel, mStepField,
                                                               mStepNote, mSaveModule, mSaveAll})
            widget->hide();
    return {top, bottom};
}

// Puts the parts into a splitter, lists on the left and the chart with its labels on the right,
// between the two rows of controls. It has to run after the methods that make these widgets.
void PointViewer::layOut(QLayout* top, QLayout* bottom) {
    mCursorLabel = new QLabel(this);
    mCursorLabel->setObjectName("cursorLabel");
    // The hint takes up to two lines, the readout one: the chart above keeps
    // its size whichever is shown.
    mCursorLabel->setWordWrap(true);
    // With an ignored width, a long readout is fitted into the room there is and cannot push the
    // chart side or the window wider.
    mCursorLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    mCursorLabel->setFixedHeight(2 * mCursorLabel->fontMetrics().lineSpacing());
    mNoteLabel = new QLabel(this);
    mNoteLabel->setObjectName("noteLabel");
    mNoteLabel->setWordWrap(true);

    auto* chartSide = new QWidget(this);
    auto* chartColumn = new QVBoxLayout(chartSide);
    chartColumn->setContentsMargins(0, 0, 0, 0);
    chartColumn->addWidget(mView, 1);
    chartColumn->addWidget(mCursorLabel);
    chartColumn->addWidget(mNoteLabel);
    // The note of the index stands under the list while it is made.
    auto* listSide = new QWidget(this);
    auto* listColumn = new QVBoxLayout(listSide);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->addWidget(mList, 1);
    listColumn->addWidget(mIndexNote);
    listColumn->addWidget(mAtpList, 1);
    if (mAtpAlone)
        mList->hide();
    // fitList finds this splitter as the grandparent of the point list (list, list side,
    // splitter). Another widget put between them would make its cast fail, and the list's width
    // would no longer be set.
    auto* split = new QSplitter(this);
    split->addWidget(listSide);
    split->addWidget(chartSide);
    split->setStretchFactor(1, 1);
    // Starting sizes; fitList replaces them when the first rows or an ATP file arrive.
    split->setSizes({300, 800});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
}

void PointViewer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Placed at the first showing alone: a window hidden and shown again stays where the user has
    // moved it.
    if (mPlaced)
        return;
    mPlaced = true;
    // The arrow keys move through the points at once.
    mList->setFocus();
    // Over its owner, not wherever the desktop would put a new window.
    if (QWidget* owner = parentWidget()) {
        // The owner may be a widget inside a window, so the frame of its whole window is taken. An
        // owner centred at (960, 540) puts a frame of 1100 by 620 at (410, 230).
        const QRect over = owner->window()->frameGeometry();
        move(over.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
}

std::vector<int> PointViewer::shownPoints() const {
    std::vector<int> points;
    for (const ShownSeries& series : mShown)
        points.push_back(series.point);
    return points;
}

// Selects the given points in the list and draws them. Numbers the list does not have are passed
// over, so a point beyond the end of the file cannot select a wrong row.
void PointViewer::showPoints(const std::vector<int>& points) {
    // Point n stands in row n - 1. The rows are gathered first and selected in one call, so that
    // the chart is not drawn anew for each of them.
    QItemSelection chosen;
    for (int point : points)
        if (point >= 1 && point <= mListModel->rowCount({}))
            chosen.select(mListModel->index(point - 1, 0), mListModel->index(point - 1, 3));
    mList->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
    if (!points.empty())
        mList->scrollTo(mListModel->index(points.front() - 1, 0));
    // The select usually draws through selectionChanged already, and this call then returns early.
    // It is needed where the selection stays the same and no signal comes.
    drawChosen();
}

const SampleRow& PointViewer::samplesOf(int point) {
    auto found = mRead.find(point);
    // A point is read from the file at its first use and comes from mRead after that. The read is
    // done before the entry is made, so one that throws leaves nothing behind and the next request
    // tries again.
    if (found == mRead.end())
        found = mRead.emplace(point, mShared->readSeries(point)).first;
    return found->second;
}

// Brings the chart to what the two lists have selected. It runs in three stages: the choice is cut
// to what can be shown together, the data are read into locals, and then the members, series,
// bounds, legend and titles are replaced. A read that throws therefore leaves the old view whole.
void PointViewer::drawChosen() {
    const QItemSelectionModel& selection = *mList->selectionModel();
    const RowChoice choice =
        chosenRows(selection.selection(), PointListModel::kColumnCount, kMostShownTogether,
                   [&](int row) { return selection.isRowSelected(row, {}); });
    std::vector<int> points;
    for (int row : choice.first)
        points.push_back(row + 1);
    // Goes to the note under the chart, while choice.first gives the rows that are drawn.
    const std::size_t chosen = choice.count;
    // Points come first and the variables get the places left over: were the limit 8, then 6
    // points and 5 chosen variables would keep the first 2 variables. The min below keeps the
    // unsigned difference from going under zero.
    std::vector<std::pair<std::size_t, std::size_t>> variables = chosenVariables();
    if (points.size() + variables.size() > kMostShownTogether)
        variables.resize(kMostShownTogether - std::min(points.size(), kMostShownTogether));
    // Without a step the points have no time to stand beside the variables
    // on: the variables are drawn alone.
    const bool leftOut = !mStep && !variables.empty() && !points.empty();
    if (leftOut)
        points.clear();
    // The same choice is not drawn twice, which matters because several paths end here for one
    // click. mStale overrides this where the data or the step changed under an unchanged choice.
    // The note is still renewed, as it can change when the index ends.
    if (!mStale && points == shownPoints() && variables == mShownKeys &&
        leftOut == mPointsLeftOut && (!mShown.empty() || !mShownVariables.empty())) {
        mNoteLabel->setText(noteText(chosen));
        return;
    }
    // Everything that reads a file fills these locals first. Reading straight into the members
    // would leave list and chart apart after a failure halfway.
    Shown shown;
    for (int point : points)
        shown.push_back({point, samplesOf(point)});
    ShownVariables shownVariables;
    for (const auto& [file, variable] : variables) {
        const OpenedAtp& opened = mAtpFiles[file];
        const RecordedName& name = opened.file->variables()[variable];
        shownVariables.push_back({opened.name, name.name, name.unit, opened.file->time(),
                                  valuesOf(file, variable), opened.file->singlePrecision()});
    }
    // From here on nothing reads the files. The old mLines still point into the samples replaced
    // here, so drawLines must not run before they are cleared below.
    mShown = std::move(shown);
    mShownKeys = std::move(variables);
    mShownVariables = std::move(shownVariables);
    mPointsLeftOut = leftOut;
    mStale = false;

    const QSignalBlocker quiet(mShowFour);
    mShowFour->setChecked(points.size() > 1 && points == firstPoints(kPointCount));
    mSaveModule->setEnabled(mShown.size() == 1 && mComplete);

    // Cleared before the series are removed: removing can change the plot area, whose handler
    // calls drawLines, and that returns at once when both lists are empty instead of touching
    // deleted series.
    mLines.clear();
    mVariableLines.clear();
    mChart->removeAllSeries();
    // removeAllSeries has deleted the mark. placeCutLabel takes the null as "no cut on show".
    mCutMark = nullptr;
    ViewBounds bounds = viewBounds(mShown);
    mFineLeft = false;
    mSecondBounds = {-1, 1, 1};
    // Read after mShownVariables is replaced, since without a given step it comes from the first
    // of the new variables.
    const std::optional<double> step = axisStep();
    // The points' unit on the left, else the first variable's; a variable
    // of another unit on the right.
    const std::string leftUnit = !mShown.empty() || mShownVariables.empty()
                                     ? std::string("V")
                                     : mShownVariables.front().unit;
    std::vector<std::string> rightUnits;
    if (!mShownVariables.empty() && step) {
        // With variables on show the bounds are gathered anew: positions over points and variables
        // together, and the values apart for the left and the right axis.
        ValueSpan positions;
        if (!mShown.empty())
            positions.take(bounds.samples.min, bounds.samples.max);
        ValueSpan left;
        if (!mShown.empty())
            left.take(bounds.values.min, bounds.values.max);
        ValueSpan right;
        for (const ShownVariable& variable : mShownVariables) {
            // The first and last time stand for the whole variable, which relies on the times
            // being in ascending order, as the search in showCursorAt does too.
            if (!variable.time.empty())
                positions.take(timePosition(variable.time.front(), *step),
                               timePosition(variable.time.back(), *step));
            // Units are compared as text, so a unit written in another way counts as another one
            // and goes to the right axis. Several foreign units share that one axis, named in the
            // order they first occur.
            const bool second = variable.unit != leftUnit;
            if (second &&
                std::find(rightUnits.begin(), rightUnits.end(), variable.unit) == rightUnits.end())
                rightUnits.push_back(variable.unit);
            // The infinite bounds ask for the range over the whole variable; showSamples asks the
            // same function for the part in view.
            if (const auto span = visibleVariableValues(variable, *step, -kInfinity, kInfinity))
                (second ? right : left).take(span->first, span->second);
            mFineLeft = mFineLeft || !second;
        }
        // An axis needs some width. A single sample at position 1 is widened to 0 to 2, and
        // variables without a sample get 0 to 2 as well.
        if (positions.empty() || !(positions.high > positions.low))
            positions.take(positions.empty() ? 0 : positions.low - 1,
                           positions.empty() ? 2 : positions.high + 1);
        // The step given along is a first tick interval fit for the width, used by widenTicksFor
        // before any range is set.
        bounds.samples = {positions.low, positions.high, tickStep(positions.high - positions.low)};
        // Where the variables are all on the right axis, the left one keeps the bounds made for
        // the points alone.
        if (mFineLeft)
            bounds.values =
                left.empty() ? AxisRange{-1, 1, 1} : fineValueRange(left.low, left.high);
        if (!right.empty())
            mSecondBounds = fineValueRange(right.low, right.high);
    }
    // Labels without decimals suit the points, but on a variable's small range they would read the
    // same at neighbouring ticks; %g keeps the fraction.
    mValueAxis->setLabelFormat(mFineLeft ? "%g" : "%.0f");
    mChart->setLocalizeNumbers(!mShownVariables.empty());
    const auto unitTitle = [](const std::string& unit) {
        return unit.empty() ? std::string("wartość") : "wartość [" + unit + "]";
    };
    if (mShownVariables.empty()) {
        mValueAxis->setTitleText(QString::fromUtf8("wartość (w jednostkach pliku wyników)"));
    } else {
        mValueAxis->setTitleText(fromCore(unitTitle(leftUnit)));
        // The foreign units stand together in one title: A and kW give "wartość [A, kW]".
        std::string units;
        for (const std::string& unit : rightUnits)
            units += (units.empty() ? "" : ", ") + unit;
        mSecondAxis->setTitleText(fromCore(unitTitle(units)));
    }
    // Hidden when no foreign unit is on show, so the plot does not give up room for an axis
    // without lines.
    mSecondAxis->setVisible(!rightUnits.empty());
    // A window on show lays its axes out as soon as a series is attached:
    // a first choice, drawn once the index lists it, must not find the
    // ticks of an empty chart.
    widenTicksFor(bounds);
    // A series has to be in the chart before an axis can be attached to it, hence this order. The
    // caller names the value axis, since a line drawn on the wrong one would be read against a
    // foreign scale.
    const auto attach = [this](QLineSeries* series, bool inLegend, QValueAxis* values) {
        mChart->addSeries(series);
        series->attachAxis(mSampleAxis);
        series->attachAxis(values);
        for (QLegendMarker* marker : mChart->legend()->markers(series))
            marker->setVisible(inLegend);
    };
    // The zero line spans the whole data and not the view, so zooming and panning need not touch
    // it; it is not in mLines.
    attach(referenceLine({bounds.samples.min, 0}, {bounds.samples.max, 0}, QPen(Qt::black, 1)),
           false, mValueAxis);
    // The mark is likewise drawn once over the full height of the left bounds. The pointer is
    // kept, as placeCutLabel uses the mark to find its place in pixels.
    if (showsModuleCut(mShown)) {
        mCutMark =
            referenceLine({kModuleCutAt, bounds.values.min}, {kModuleCutAt, bounds.values.max},
                          QPen(QColor(90, 90, 90), 1.5, Qt::DashLine));
        attach(mCutMark, false, mValueAxis);
    }
    std::vector<SeriesLegend::Entry> entries;
    for (const ShownSeries& shownSeries : mShown) {
        auto* series = new QLineSeries;
        series->setName(fromCore(pointName(shownSeries.point)));
        series->setPen(seriesPen(mLines.size()));
        attach(series, true, mValueAxis);
        // Points into mShown, which is why the loop goes by reference: a copy would be gone at the
        // end of the turn. The pointer holds until the next drawChosen replaces mShown.
        mLines.push_back({series, &shownSeries.samples, nullptr, nullptr});
        entries.push_back({series->pen(), series->name()});
    }
    // A step is there whenever a variable is on show, since axisStep falls back on the variable's
    // own. The index v ties the line to its entry in mShownVariables.
    for (std::size_t v = 0; v < mShownVariables.size() && step; ++v) {
        const ShownVariable& variable = mShownVariables[v];
        auto* series = new QLineSeries;
        series->setName(fromCore(variableTitle(variable) +
                                 (variable.unit.empty() ? "" : " [" + variable.unit + "]")));
        // Pens are counted on from the points: after two points with pens 0 and 1, the first
        // variable gets pen 2, so no two lines share a number.
        series->setPen(seriesPen(mLines.size() + mVariableLines.size()));
        const bool second = variable.unit != leftUnit;
        attach(series, true, second ? mSecondAxis : mValueAxis);
        std::vector<double> positions;
        // Worked out once for each drawing: drawLines and the cursor's search need the positions
        // at every move, and they change just with the step, which forces a new drawing.
        positions.reserve(variable.time.size());
        for (const double t : variable.time)
            positions.push_back(timePosition(t, *step));
        mVariableLines.push_back({series, std::move(positions), v, second});
        entries.push_back({series->pen(), series->name()});
    }
    // One series is named by the title.
    if (entries.size() < 2)
        entries.clear();
    // The pens go to the list as well, so that its rows can be marked in the colours of their
    // lines.
    std::vector<std::pair<int, QPen>> looks;
    for (std::size_t i = 0; i < mShown.size(); ++i)
        looks.emplace_back(mShown[i].point, mLines[i].series->pen());
    mListModel->setLooks(looks);
    mLegend->setEntries(std::move(entries));
    placeLegend();

    // Set before resetZoom, which takes the full view from it. drawLines is called on its own
    // after that, as a range equal to the old one sends no rangeChanged and would leave the new
    // series empty.
    mBounds = bounds;
    resetZoom();
    drawLines();
    const QString fileName = mAtpAlone && !mAtpFiles.empty()
                                 ? fromCore(mAtpFiles.front().name)
                                 : QFileInfo(fromCore(mIndex.path)).fileName();
    std::string shownText = mShown.empty() ? std::string() : shownName(mShown);
    // Up to three variables are named in the title; more are counted, so that it does not outgrow
    // the chart.
    if (mShownVariables.size() > 3) {
        shownText += (shownText.empty() ? "" : ", ") + counted(mShownVariables.size(), kAtpNoun);
    } else {
        for (const ShownVariable& variable : mShownVariables)
            shownText += (shownText.empty() ? "" : ", ") +
                         (mAtpAlone ? variable.name : variableTitle(variable));
    }
    const QString title =
        shownText.empty() ? fileName : fromCore(shownText) + QString::fromUtf8(" – ") + fileName;
    setWindowTitle(title);
    mChart->setTitle(title);
    mCutLabel->setText(fromCore(moduleCutLabel()));
    mNoteLabel->setText(noteText(chosen));
    // Variables can bring a step where there was none, or take it away with them, so the choice
    // between sample numbers and time is made again after each drawing.
    showAxis();
    placeCutLabel();
}

// Builds the text under the chart from what the members hold, so it has to be called after they
// are set. The number chosen comes in from outside, because mShown may hold fewer points than were
// selected.
QString PointViewer::noteText(std::size_t chosen) const {
    std::string note = mShown.empty() && !mShownVariables.empty()
                           ? std::string()
                           : chosenNote(chosen) + sampleNote(mShown) + nulNote(mIndex);
    for (const ShownVariable& variable : mShownVariables)
        note += (note.empty() ? "" : "; ") + variableTitle(variable) + " – " +
                counted(variable.time.size(), kSampleNoun);
    // Points are left out just where variables are on show, so there is text before this
    // semicolon.
    if (mPointsLeftOut)
        note += "; punktów pliku wyników nie pokazano: bez kroku czasowego nie leżą na osi czasu "
                "przebiegów ATP (wpisz krok w polu \u201eKrok czasowy [s]\u201d)";
    for (const OpenedAtp& opened : mAtpFiles)
        for (const std::string& told : opened.file->notes())
            note += "; " + opened.name + ": " + told;
    for (const ShownSeries& series : mShown)
        if (const std::string fault = mListModel->faultNote(series.point); !fault.empty())
            note += ". " + fault;
    return fromCore(note);
}

void PointViewer::placeLegend() {
    const QRectF area = mChart->plotArea();
    // An empty legend is hidden; entries are empty where a single line is drawn, which the title
    // names.
    mLegend->setVisible(!mLegend->entries().empty());
    // As many rows as the plot is high; the chart leaves the legend's width
    // free on the right of the plot.
    mLegend->fitHeight(area.height() >= 1 ? area.height() : mView->height() - 120);
    QMargins margins = mChartMargins;
    // Rounded up, as margins are whole pixels and a legend cut short by a fraction would overlap
    // the frame.
    margins.setRight(margins.right() + static_cast<int>(std::ceil(mLegend->width())));
    // Setting the margins moves the plot area, whose handler calls this method again. The
    // comparison ends that circle once the margins fit.
    if (mChart->margins() != margins)
        mChart->setMargins(margins);
    mLegend->setPos(area.right(), area.top());
}

// Refills each series with the points worth drawing in the present view, so the chart handles
// about as many points as the screen can show and not the whole series. It is called after
// anything that changes the range or the plot.
void PointViewer::drawLines() {
    if (mLines.empty() && mVariableLines.empty())
        return;
    // In the device's pixels, where the chart lies in the view. Before the
    // first layout the plot has no width yet: as wide as a wide screen
    // until it has.
    const double ratio = mView->devicePixelRatioF();
    const QRectF plot = mChart->plotArea();
    const double left =
        mView->viewportTransform().map(mChart->mapToScene(plot.topLeft())).x() * ratio;
    const double width = plot.width() >= 1 ? plot.width() * ratio : 4000;
    for (const ChartLine& line : mLines) {
        // The plot's left edge goes in along with its width, both in device pixels, so that the
        // reduction can follow the screen's own pixel columns.
        const std::vector<ChartValue> drawn =
            drawnPoints(*line.samples, mSampleAxis->min(), mSampleAxis->max(), left, width);
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(drawn.size()));
        for (const ChartValue& value : drawn)
            points.append(QPointF(value.x, value.y));
        // Replaces the points in one call; clearing and appending would make the chart react to
        // every step.
        line.series->replace(points);
    }
    for (const VariableLine& line : mVariableLines) {
        // The positions come from the line and the values from mShownVariables, matched sample by
        // sample, so the two must stay of one length.
        const std::vector<ChartValue> drawn =
            drawnTimedPoints(line.positions, mShownVariables[line.variable].values,
                             mSampleAxis->min(), mSampleAxis->max(), left, width);
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(drawn.size()));
        for (const ChartValue& value : drawn)
            points.append(QPointF(value.x, value.y));
        line.series->replace(points);
    }
}

void PointViewer::placeCutLabel() {
    // The mark has to lie strictly within the view: at the very edge the label would point at
    // nothing visible.
    const bool inside =
        mCutMark && mSampleAxis->min() < kModuleCutAt && kModuleCutAt < mSampleAxis->max();
    mCutLabel->setVisible(inside);
    if (!inside)
        return;
    const QRectF area = mChart->plotArea();
    // The mark's own series is handed over so that its axes are used for the mapping. Just x is
    // taken, so the 0 given for the value does not matter.
    const double x = mChart->mapToPosition(QPointF(kModuleCutAt, 0), mCutMark).x();
    // Say the plot ends at 600 and the label is 80 wide. A mark at 500 has it at 506, ending at
    // 586; at 550 it would end at 636, so it goes to 464, left of the mark.
    const double width = mCutLabel->boundingRect().width();
    // Right of the mark, or left of it where the plot ends first, and
    // never out of the plot on the left.
    const double left = x + 6 + width <= area.right() ? x + 6 : x - 6 - width;
    mCutLabel->setPos(std::max(left, area.left() + 4), area.top() + 4);
}

// Writes the readout for position x, or the hint when there is nothing to tell. With variables on
// show it first looks for the line nearest the mouse and hands its number to the text; points come
// first in that numbering and variables after them, as in drawChosen.
void PointViewer::showCursorAt(double x) {
    if (!mShownVariables.empty()) {
        const std::optional<double> step = axisStep();
        const std::size_t series = mShown.size() + mShownVariables.size();
        // The series whose line is nearest the mouse, else the first.
        std::size_t nearest = 0;
        // The distance is measured in pixels on the screen and through each line's own axes. Raw
        // values could not be compared, since the left and the right axis have different scales
        // and units.
        if (const std::optional<QPointF> mouse = mView->cursorPosition(); mouse && step) {
            double best = kInfinity;
            for (std::size_t i = 0; i < series; ++i) {
                std::optional<double> value;
                QLineSeries* line = nullptr;
                if (i < mShown.size()) {
                    // Samples are numbered from 1 and stored from 0: x = 41.6 is rounded to sample
                    // 42, held at place 41. Positions before the first or after the last sample
                    // give no value.
                    const double n = std::round(x);
                    if (n >= 1 && n <= static_cast<double>(mShown[i].samples.size()))
                        value = mShown[i].samples[static_cast<std::size_t>(n) - 1];
                    line = mLines[i].series;
                } else if (const VariableLine& drawn = mVariableLines[i - mShown.size()];
                           !drawn.positions.empty()) {
                    const auto at =
                        std::lower_bound(drawn.positions.begin(), drawn.positions.end(), x);
                    // The sample nearest to x, as the readout takes it.
                    std::size_t k = static_cast<std::size_t>(at - drawn.positions.begin());
                    // lower_bound gives the first position not before x. For positions 1, 2, 3 and
                    // x = 2.4 that is place 2; 0.4 back is less than 0.6 ahead, so place 1 is
                    // taken. Past the end it steps back to the last sample, and a tie goes to the
                    // earlier one.
                    if (k > 0 && (k == drawn.positions.size() ||
                                  x - drawn.positions[k - 1] <= drawn.positions[k] - x))
                        --k;
                    value = mShownVariables[drawn.variable].values[k];
                    line = drawn.series;
                }
                // A sample without a finite value has no height on the screen and cannot be the
                // nearest.
                if (!value || !std::isfinite(*value))
                    continue;
                const double distance =
                    std::abs(mChart->mapToPosition(QPointF(x, *value), line).y() - mouse->y());
                if (distance < best) {
                    best = distance;
                    nearest = i;
                }
            }
        }
        // With the time axis on show the readout uses its unit, so the two agree. Otherwise the
        // unit is fitted to the time the view spans.
        const TimeUnit unit =
            timeShown() ? mTimeUnit
                        : timeUnitFor((mSampleAxis->max() - mSampleAxis->min()) * step.value_or(1));
        const std::string text =
            step ? mixedCursorText(mShown, mShownVariables, nearest, x, *step, unit)
                 : std::string();
        mCursorLabel->setText(text.empty() ? QString::fromUtf8(kCursorHint) : fromCore(text));
        return;
    }
    // With points alone the time is told only where the time axis is on show; in sample numbers no
    // step is needed.
    const std::string text =
        timeShown() ? timedCursorText(mShown, x, *mStep, mTimeUnit) : cursorText(mShown, x);
    mCursorLabel->setText(text.empty() ? QString::fromUtf8(kCursorHint) : fromCore(text));
}

// Makes the tick intervals wide enough before a range is widened. Ticks are drawn at each
// interval, so a range of 1000000 samples set while the interval is still 1 would ask for a
// million of them. Intervals are not made smaller here, as the old range may still be the wider
// one; rangeChanged sets the fitting step afterwards.
void PointViewer::widenTicksFor(const ViewBounds& bounds) {
    mSampleAxis->setTickInterval(std::max(mSampleAxis->tickInterval(), bounds.samples.step));
    mValueAxis->setTickInterval(std::max(mValueAxis->tickInterval(), bounds.values.step));
    mSecondAxis->setTickInterval(std::max(mSecondAxis->tickInterval(), mSecondBounds.step));
}

// Goes back to the bounds of the last drawing. The ticks are widened first and Qt's own zoom is
// dropped before the ranges are set, so that it cannot act on them later.
void PointViewer::resetZoom() {
    widenTicksFor(mBounds);
    mChart->zoomReset();
    mSampleAxis->setRange(mBounds.samples.min, mBounds.samples.max);
    mValueAxis->setRange(mBounds.values.min, mBounds.values.max);
    mSecondAxis->setRange(mSecondBounds.min, mSecondBounds.max);
    refreshCursor();
}

// Slides the three axes back over the data after a zoom with the mouse band, keeping the widths
// where they fit. The ranges are worked out before any is set, as setting one runs the handlers.
void PointViewer::keepOnData() {
    const auto [sampleMin, sampleMax] = keptInside(mSampleAxis->min(), mSampleAxis->max(),
                                                   mBounds.samples.min, mBounds.samples.max);
    const auto [valueMin, valueMax] =
        keptInside(mValueAxis->min(), mValueAxis->max(), mBounds.values.min, mBounds.values.max);
    const auto [secondMin, secondMax] =
        keptInside(mSecondAxis->min(), mSecondAxis->max(), mSecondBounds.min, mSecondBounds.max);
    mSampleAxis->setRange(sampleMin, sampleMax);
    mValueAxis->setRange(valueMin, valueMax);
    mSecondAxis->setRange(secondMin, secondMax);
    refreshCursor();
}

// Zooms the sample axis so that the sample `at` stays where it is on the screen. With 0 to 100 on
// show, `at` 25 and factor 2, the view becomes 12.5 to 62.5, and 25 is still a quarter of the way
// across.
void PointViewer::zoomSamples(double factor, double at) {
    const double from = mSampleAxis->min();
    const double to = mSampleAxis->max();
    if (!std::isfinite(at) || at < from || at > to)
        at = (from + to) / 2;
    showSamples(at - (at - from) / factor, at + (to - at) / factor);
}

// Sets the view to the samples asked for, as near as the data allow, and fits both value axes to
// what is then visible. Zooming by key or wheel and panning end here, so the limits are kept in
// one place.
void PointViewer::showSamples(double from, double to) {
    const AxisRange& whole = mBounds.samples;
    const double wholeWidth = whole.max - whole.min;
    // The lower limit is itself limited by the data's width: for a series narrower than
    // kNarrowestView, std::clamp would otherwise get a low end above its high end, which is
    // undefined.
    const double width = std::clamp(to - from, std::min(kNarrowestView, wholeWidth), wholeWidth);
    // A view narrower or wider than the data allows keeps its middle.
    const double middle = (from + to) / 2;
    // From 10 to 12 with a narrowest view of 4: the middle is 11, so 9 to 13 is shown.
    if (width != to - from) {
        from = middle - width / 2;
        to = middle + width / 2;
    }
    // The width fits by now, so this only slides the view: in data from 1 to 1000, a request for
    // 950 to 1050 becomes 900 to 1000.
    std::tie(from, to) = keptInside(from, to, whole.min, whole.max);
    // The whole series has the bounds of a reset, zero line and all; a part
    // of it the range of its own samples.
    AxisRange values =
        to - from >= wholeWidth ? mBounds.values : visibleValues(mShown, from, to, mBounds.values);
    // Starts with the bounds of the whole, which stay where no variable of the right axis has a
    // value in view.
    AxisRange second = mSecondBounds;
    if (const std::optional<double> step = axisStep();
        step && !mShownVariables.empty() && to - from < wholeWidth) {
        // The points' and the variables' values in view, on their axes.
        ValueSpan left;
        ValueSpan right;
        if (!mShown.empty())
            left.take(values.min, values.max);
        for (const VariableLine& line : mVariableLines)
            if (const auto span =
                    visibleVariableValues(mShownVariables[line.variable], *step, from, to))
                (line.second ? right : left).take(span->first, span->second);
        // Beside points the left range is the plain union with theirs, which visibleValues has
        // fitted already; variables alone get a range fitted by fineVisibleRange.
        if (mFineLeft && !left.empty())
            values = mShown.empty()
                         ? fineVisibleRange(left.low, left.high)
                         : AxisRange{left.low, left.high, fineTickStep(left.high - left.low)};
        if (!right.empty())
            second = fineVisibleRange(right.low, right.high);
    }
    // The same order as in resetZoom: the intervals are widened before the ranges, and the
    // handlers of rangeChanged bring them to their final step.
    mChart->zoomReset();
    mSampleAxis->setTickInterval(std::max(mSampleAxis->tickInterval(), tickStep(to - from)));
    mValueAxis->setTickInterval(std::max(mValueAxis->tickInterval(), values.step));
    mSecondAxis->setTickInterval(std::max(mSecondAxis->tickInterval(), second.step));
    mSampleAxis->setRange(from, to);
    mValueAxis->setRange(values.min, values.max);
    mSecondAxis->setRange(second.min, second.max);
    refreshCursor();
}

// The mouse has not moved, but the view under it has, so the sample it points at is asked for
// again.
void PointViewer::refreshCursor() {
    showCursorAt(mView->cursorSample());
}

// Sets the widths of the columns and, from them, of the list's side of the splitter. Called when
// rows or ATP files have come in, not while the user works, so that widths set by hand are not
// undone at every change.
void PointViewer::fitList() {
    // Every column as wide as its widest cell (the header's included), the
    // list as wide as its columns: nothing in it is cut or wrapped.
    QHeaderView& header = *mList->horizontalHeader();
    // Filled as the view would fill it when it draws a cell, with its font and icon size; a bare
    // option would give the delegate other sizes to measure with.
    QStyleOptionViewItem option;
    option.initFrom(mList);
    option.font = mList->font();
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.decorationSize = mList->iconSize();
    int total = 0;
    // The model names one row for each column, and just that cell is measured, so the cost does
    // not grow with the number of points.
    const auto longest = mListModel->longestRows();
    for (int column = 0; column < mListModel->columnCount({}); ++column) {
        int width = header.sectionSizeHint(column);
        const QModelIndex widest =
            mListModel->index(longest[static_cast<std::size_t>(column)], column);
        width =
            std::max(width, mList->itemDelegateForIndex(widest)->sizeHint(option, widest).width() +
                                2 * mList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin));
        header.resizeSection(column, width);
        total += width;
    }
    const int frame = 2 * mList->frameWidth();
    const int scrollBar = mList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, mList);
    // Room for the vertical scroll bar is counted in from the start; without it the bar would
    // cover part of the last column once the rows no longer fit.
    int listWidth = mAtpAlone ? 0 : total + frame + scrollBar + 2;
    // The list of ATP variables below it as wide as its own columns need.
    if (!mAtpList->isHidden()) {
        int atpTotal = 0;
        for (int column = 0; column < mAtpList->columnCount(); ++column) {
            mAtpList->resizeColumnToContents(column);
            atpTotal += mAtpList->columnWidth(column);
        }
        listWidth = std::max(listWidth, atpTotal + 2 * mAtpList->frameWidth() + scrollBar + 2);
    }
    // Before the first showing the splitter has no width yet: the window's.
    if (auto* split = qobject_cast<QSplitter*>(mList->parentWidget()->parentWidget())) {
        const int all = (split->isVisible() ? split->width() : width()) - split->handleWidth();
        // The chart's side gets at least 1, so that a list wider than the window does not give the
        // splitter a negative size.
        split->setSizes({listWidth, std::max(all - listWidth, 1)});
    }
}

// The path is made full before its parent is taken, since a bare file name has no folder part. The
// remembered time step is looked up and stored under this folder.
std::string PointViewer::resultsFolder() const {
    return os::fromPath(os::toPath(os::fullPath(mIndex.path)).parent_path());
}

// The leading :: calls the free function; the bare name would find this method.
std::string PointViewer::besideResults(const std::string& name) const {
    return ::besideResults(os::fullPath(mIndex.path), name);
}

// Proposes a name beside the source that tells what is shown. For wyniki.lis and suffix png: point
// 2 gives wyniki_punkt_2.png, points 1 and 3 wyniki_punkty_1-3.png, point 2 with variables
// wyniki_punkt_2_przebiegi.png, and variables alone wyniki_przebiegi.png.
QString PointViewer::suggestedPath(const QString& suffix) const {
    if (mAtpAlone) {
        // Beside the ATP file, after it.
        const std::string atp = os::fullPath(mAtpFiles.front().file->path());
        return fromCore(::besideResults(atp, os::fromPath(os::toPath(atp).stem()) + "_przebiegi." +
                                                 toCore(suffix)));
    }
    std::string points = mShown.size() == 1 ? "punkt_" : "punkty_";
    // The address tells the first point from the rest, so a dash stands between the numbers and
    // not before them.
    for (const ShownSeries& series : mShown)
        points += (&series == &mShown.front() ? "" : "-") + std::to_string(series.point);
    if (mShown.empty())
        points = "przebiegi";
    else if (!mShownVariables.empty())
        points += "_przebiegi";
    return fromCore(besideResults(os::fromPath(os::toPath(mIndex.path).stem()) + '_' + points +
                                  '.' + toCore(suffix)));
}

// Throws where `path` would overwrite a file opened for its variables. Each opened file is checked
// on its own, together with the files that belong to it.
void PointViewer::refuseOverAtpFiles(const std::string& path, const std::string& what) const {
    for (const OpenedAtp& opened : mAtpFiles) {
        const std::string& atp = opened.file->path();
        std::vector<FileUse> uses{{path, what, true}};
        // A COMTRADE recording is two files, and just the .cfg was chosen by the user; overwriting
        // the data beside it would spoil the recording as well. Both spellings are listed, as they
        // are different files where case matters.
        if (QString::fromStdString(atp).endsWith(".cfg", Qt::CaseInsensitive)) {
            // The data beside the configuration, in either case.
            const std::string base = atp.substr(0, atp.size() - 4);
            uses.push_back({atp, "plik konfiguracji COMTRADE"});
            uses.push_back({base + ".dat", "plik danych COMTRADE"});
            uses.push_back({base + ".DAT", "plik danych COMTRADE"});
        } else {
            uses.push_back({atp, "plik ATP"});
        }
        if (const std::optional<std::string> clash = fileUseClash(uses))
            throw UserError("Nie można zapisać pliku \"" + os::fullPath(path) + "\": " + *clash);
    }
}

// The common end of the exports to one file: ask for a name, refuse a bad one, write. The bytes
// are made by the caller beforehand, so an export that cannot be made fails before a name is asked
// for.
void PointViewer::exportTo(const QString& title, const QString& filter, const QString& suffix,
                           const QByteArray& bytes) {
    const std::optional<QString> chosen =
        mPlatform.exportFileName(this, {title, suggestedPath(suffix), filter, suffix});
    // A dialog that was cancelled ends the export without a message.
    if (!chosen)
        return;
    const std::string path = toCore(*chosen);
    // The refusals come before the save, so a name that is turned down leaves the file under it
    // untouched.
    refuseDeviceName(path);
    // The dialog may have asked whether to replace the file, but not
    // whether it is one the window reads ("plik PNG nadpisałby plik
    // wyników ...").
    if (!mAtpAlone)
        refuseOutputOverInput(mIndex.path, besideResults(kTemplateFileName), path,
                              "plik " + toCore(suffix.toUpper()));
    refuseOverAtpFiles(path, "plik " + toCore(suffix.toUpper()));
    saveFileSafely(path,
                   std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void PointViewer::exportPng() {
    exportTo(QString::fromUtf8("Zapisz wykres jako PNG"), QString::fromUtf8("Obraz PNG (*.png)"),
             "png", chartPng(*mView));
}

void PointViewer::exportSvg() {
    exportTo(QString::fromUtf8("Zapisz wykres jako SVG"), QString::fromUtf8("Rysunek SVG (*.svg)"),
             "svg", [this] {
                 // Variables are added to a copy of the points' lines in the other form of
                 // ChartLine: no samples, but pointers to positions and values. These point into
                 // members and hold for the length of the call.
                 std::vector<ChartLine> lines = mLines;
                 for (const VariableLine& line : mVariableLines)
                     lines.push_back({line.series, nullptr, &line.positions,
                                      &mShownVariables[line.variable].values});
                 return chartSvg(*mView, *mSampleAxis, *mValueAxis, lines);
             }());
}

// Chooses among three tables: the mixed one when variables are on show, one with times when a step
// is known, else plain samples. The mixed one gets mStep and not axisStep, as the variables bring
// their own times.
void PointViewer::exportCsv() {
    // Without a variable on show, the CSV of the points as it always was.
    const std::string csv = !mShownVariables.empty() ? mixedCsv(mShown, mShownVariables, mStep)
                            : mStep                  ? timedSeriesCsv(mShown, *mStep)
                                                     : seriesCsv(mShown);
    exportTo(QString::fromUtf8("Zapisz próbki jako CSV"), QString::fromUtf8("Tabela CSV (*.csv)"),
             "csv", QByteArray(csv.data(), static_cast<qsizetype>(csv.size())));
}

void PointViewer::saveModule() {
    // The button is grey in these cases; the check repeats that rule, since the code below takes
    // the first shown point and the whole index for granted.
    if (mShown.size() != 1 || !mComplete)
        return;
    const ResultsIndex& index = *mComplete;
    const int point = mShown.front().point;
    // A value no module takes refuses the module before the file is asked
    // for.
    if (index.series[static_cast<std::size_t>(point - 1)].notInteger) {
        // The index flags the series, and valueFault then looks for the value to be named in the
        // refusal. Where it finds none, the save goes on.
        if (const std::optional<ValueFault> fault = valueFault(index, point))
            throw UserError(moduleFaultRefusal(point, *fault));
    }
    const std::optional<QString> chosen =
        mPlatform.exportFileName(this, {QString::fromUtf8("Zapisz moduł z tego punktu"),
                                        fromCore(besideResults(kModuleFileName)),
                                        QString::fromUtf8("Moduł EMTP-ATP (*.mod)"), "mod"});
    if (!chosen)
        return;
    const std::string modulePath = toCore(*chosen);
    // The dialog asked before overwriting, but not whether the file is one
    // the module is made from: the core refuses that.
    const ConversionResult result =
        writePointModule(index, point, besideResults(kTemplateFileName), modulePath);
    // The text is made from the conversion's result, so it tells what was written and not what was
    // asked for.
    const std::string told = pointModuleSavedText(
        result, index.series[static_cast<std::size_t>(point - 1)].samples, modulePath);
    mPlatform.informationBox(this, fromCore(told + "."), QString::fromUtf8("Moduł"));
}

// Writes the modules of the whole file into one folder. Unlike saveModule it goes by the file on
// the disk and not by the samples on show, so it has to notice when that file is no longer the one
// indexed.
void PointViewer::saveAllModules() {
    if (!mComplete)
        return;
    const std::optional<QString> folder = mPlatform.folderName(
        this, QString::fromUtf8("Folder na moduły wszystkich punktów"), fromCore(resultsFolder()));
    if (!folder)
        return;
    const std::string version = versionText("velunor");
    const std::string templatePath = besideResults(kTemplateFileName);
    const std::string chosen = toCore(*folder);
    // A file of many points takes a while: the window shows how far it got
    // and takes "Przerwij" or Esc, nothing else.
    QProgressDialog progress(QString::fromUtf8("Zapisywanie modułów wszystkich punktów…"),
                             QString::fromUtf8("Przerwij"), 0,
                             static_cast<int>(mComplete->series.size()), this);
    progress.setWindowTitle(QString::fromUtf8(kAllModulesTitle));
    // A modal progress dialog handles events inside setValue. That is how a press of "Przerwij"
    // gets through while this method runs, and being modal it keeps the user from closing the
    // viewer beneath it.
    progress.setWindowModality(Qt::ApplicationModal);
    // A short run is over before the dialog would appear, so it does not flicker up for a small
    // file.
    progress.setMinimumDuration(500);
    progress.setValue(0);
    AllPointsOptions run;
    // The modules are of the file this window shows, or of none.
    run.readAs = mIndex.stamp;
    run.keepRows = false;
    AllPointsResult all;
    try {
        // Just the first line of the version text is passed on; where it has no line break, find
        // returns npos and substr keeps the whole.
        all = convertAllPoints(
            mIndex.path, templatePath, chosen, version.substr(0, version.find('\n')), {},
            [&](const ManifestRow& row, std::size_t) {
                // setValue comes before the question, as it is the call that lets a press of
                // "Przerwij" be noticed. The answer is then false.
                progress.setValue(row.point);
                return !progress.wasCanceled();
            },
            run);
    } catch (const ResultsChanged& changed) {
        // The progress dialog has to go before the error box, or both would ask for attention at
        // once.
        progress.reset();
        // The window shows what it read: the file as it is now is another
        // window's, read anew.
        if (mPlatform.errorBoxOffering(this, fromCore(changed.what()),
                                       QString::fromUtf8(kAllModulesTitle),
                                       QString::fromUtf8("Wczytaj ponownie"))) {
            // The new window is made before this one closes: if the file can no longer be opened,
            // the call throws and the user keeps the window there is. It gets the same owner and
            // starts at the same point.
            PointViewer* fresh = newPointViewer(mPlatform, mIndex.path, mPoint, parentWidget());
            fresh->show();
            close();
        }
        return;
    }
    progress.reset();
    const std::string told = allPointsSummary(all);
    mPlatform.informationBox(this, fromCore(told), QString::fromUtf8(kAllModulesTitle));
}

// Finds the step to start with: the one remembered for the folder if it can be read as a step,
// else the template's. A remembered text that does not parse counts as none.
void PointViewer::loadStep() {
    const std::optional<std::string> remembered = rememberedStep(resultsFolder());
    if (const std::optional<double> step = remembered ? parseTimeStep(*remembered) : std::nullopt) {
        mStep = step;
        // The text is kept as it was typed and not as a number, since takeStep compares the field
        // with it to see whether anything was changed.
        mStepText = fromCore(*remembered);
        mStepField->setText(mStepText);
        mStepNote->setText(QString::fromUtf8("krok zapamiętany dla tego folderu"));
    } else {
        takeTemplateStep();
    }
    mTimeAxisBox->setEnabled(mStep.has_value());
    showAxis();
}

void PointViewer::takeTemplateStep() {
    // Emptied first, so that a template that cannot be read leaves no step and not the previous
    // one.
    mStep.reset();
    try {
        mStep = templateTimeStep(readWholeFile(besideResults(kTemplateFileName)));
    } catch (const UserError&) {
        // No template beside the results file (or none that can be read):
        // no step, and the module's save says why when it is asked for.
    }
    // The field shows the template's step as if it had been typed, and mStepText gets the same
    // text, so leaving the field untouched does not store it as the user's own.
    mStepText = mStep ? fromCore(decimalCell(*mStep)) : QString();
    mStepField->setText(mStepText);
    mStepNote->setText(
        mStep ? fromCore("krok z deklaracji dtc w szablonie " + std::string(kTemplateFileName))
              : QString());
}

// Takes the step from the field when editing ends. A text that is no step is marked in the field
// and changes nothing else; an accepted one is remembered for the folder and, where variables are
// concerned, has the chart drawn again.
void PointViewer::takeStep() {
    const QString text = mStepField->text().trimmed();
    // The red background doubles as the sign of a refusal. After one, typing the old text again
    // must go through here, though it equals mStepText, or the field would stay red.
    const bool wasRefused = !mStepField->styleSheet().isEmpty();
    if (text == mStepText && !wasRefused)
        return;
    const std::optional<double> step = parseTimeStep(toCore(text));
    // An empty field is not a mistake: it asks for the template's step.
    if (!text.isEmpty() && !step) {
        // Refused where it was typed; the axis stays on the step it has.
        mStepField->setStyleSheet("QLineEdit { background-color: #ffd8d8; }");
        mStepNote->setText(fromCore(timeStepRefusal(toCore(text))));
        mStepNote->setStyleSheet("QLabel { color: #b00000; }");
        return;
    }
    mStepField->setStyleSheet(QString());
    mStepNote->setStyleSheet(QString());
    // Noted before the step is replaced below, which may also end without one when the field was
    // emptied.
    const bool hadStep = mStep.has_value();
    rememberStep(resultsFolder(), toCore(text));
    if (text.isEmpty()) {
        // Nothing given: the template's step again, where it has one.
        takeTemplateStep();
    } else {
        mStep = step;
        mStepText = text;
        mStepNote->setText(QString::fromUtf8("krok zapamiętany dla tego folderu"));
    }
    mTimeAxisBox->setEnabled(mStep.has_value());
    // A step given where there was none shows the time at once.
    if (mStep && !hadStep)
        mTimeAxisBox->setChecked(true);
    // The variables move with the step, and the points join them or leave.
    if (!mShownVariables.empty() || mPointsLeftOut) {
        // The shortcut in drawChosen compares the choice and not the step, so without this mark
        // the variables would stay at the positions of the old step.
        mStale = true;
        drawChosen();
    }
    showAxis();
}

// Lets either the sample axis or the time axis be seen, as the two share the bottom of the chart.
// The box can be used just where a step gives the samples a time.
void PointViewer::showAxis() {
    mTimeAxisBox->setEnabled(axisStep().has_value());
    const bool time = timeShown();
    mSampleAxis->setVisible(!time);
    mTimeAxis->setVisible(time);
    // A hidden time axis is not kept up to date while the view moves, so its ticks are placed when
    // it comes on show.
    placeTimeTicks();
    refreshCursor();
}

void PointViewer::placeTimeTicks() {
    if (!timeShown())
        return;
    // The step is used without a check: timeShown may be true only where axisStep has a value, and
    // a change to either must keep that.
    const TimeTicks ticks = timeTicks(mSampleAxis->min(), mSampleAxis->max(), *axisStep());
    // Kept for the readout, so that the time under the mouse is told in the unit of the axis.
    mTimeUnit = ticks.unit;
    // Taken off from the last, so that none is widened on the way, and
    // put on again in order: a category ends where it is labelled.
    const QStringList old = mTimeAxis->categoriesLabels();
    for (auto label = old.rbegin(); label != old.rend(); ++label)
        mTimeAxis->remove(*label);
    // The first category begins here, so this is set before any is appended.
    mTimeAxis->setStartValue(ticks.before);
    for (const TimeTick& tick : ticks.ticks)
        mTimeAxis->append(fromCore(tick.label), tick.position);
    // The same range as the sample axis, so a label stands exactly over the sample it belongs to,
    // though no series is attached to this axis.
    mTimeAxis->setRange(mSampleAxis->min(), mSampleAxis->max());
    mTimeAxis->setTitleText(fromCore(timeAxisTitle(ticks.unit)));
}

// Saves what is shown as a pair of files, configuration and data. The content is made first, then
// the name is asked for and both files are checked, and writing comes last, so a refusal at any
// stage leaves the disk as it was.
void PointViewer::exportComtrade() {
    // Told before any dialog, as a module that cannot be made is.
    if (!mStep && mShownVariables.empty())
        throw UserError("Zapis COMTRADE wymaga kroku czasowego: wpisz go w polu \u201eKrok czasowy "
                        "[s]\u201d albo zadeklaruj w szablonie " +
                        std::string(kTemplateFileName) +
                        " 'DATA dtc {dflt: ...}'; niczego nie zapisano");
    // Points need the whole index, whose stamp is compared below. Variables alone can be saved
    // while the index is still being made.
    if ((mShown.empty() && mShownVariables.empty()) || (!mShown.empty() && !mComplete))
        return;
    // One sampling rate for every channel: the variables' samples must lie
    // on the points' (or, alone, on their own) step, as nothing is
    // resampled.
    std::optional<double> step = mStep;
    if (!mShownVariables.empty()) {
        // With points on show the variables have to fit the given step; alone they are asked for a
        // step of their own, and the given one does not bind them.
        step = commonTimeStep(mShownVariables, mShown.empty() ? std::nullopt : mStep);
        if (!step)
            throw UserError(
                "Pokazanych przebiegów nie da się zapisać w jednym nagraniu COMTRADE: ich próbki "
                "nie leżą w jednych chwilach (co jeden krok czasowy od chwili 0), a nagranie ma "
                "jedną częstotliwość próbkowania i przebiegów się nie przepróbkowuje; niczego nie "
                "zapisano");
    }
    const std::string source = mAtpAlone ? mAtpFiles.front().file->path() : mIndex.path;
    const std::string station = os::fromPath(os::toPath(source).filename());
    ComtradeFiles files;
    // Points alone go to comtradeOf with their samples as they are. Once a variable is among the
    // channels, all of them are turned into doubles with a unit, and the points get "V", the unit
    // drawChosen gives them.
    if (mShownVariables.empty()) {
        std::vector<ComtradeSeries> channels;
        for (const ShownSeries& series : mShown)
            channels.push_back({pointName(series.point), series.samples});
        files = comtradeOf(station, channels, *step, lastWritten(source));
    } else {
        std::vector<ComtradeChannel> channels;
        for (const ShownSeries& series : mShown)
            channels.push_back({pointName(series.point), "V",
                                std::vector<double>(series.samples.begin(), series.samples.end())});
        for (const ShownVariable& variable : mShownVariables)
            channels.push_back({variableTitle(variable), variable.unit, variable.values});
        files = comtradeOfValues(station, channels, *step, lastWritten(source));
    }
    const std::optional<QString> chosen = mPlatform.exportFileName(
        this, {QString::fromUtf8("Zapisz nagranie COMTRADE"), suggestedPath("cfg"),
               QString::fromUtf8("Nagranie COMTRADE (*.cfg)"), "cfg"});
    if (!chosen)
        return;
    // The name chosen for either file names both, BASE.cfg and BASE.dat,
    // in the case of the extension chosen (the readers look for the data
    // in the configuration's case).
    std::string base = toCore(*chosen);
    bool upper = false;
    // Choosing run.CFG gives run.CFG and run.DAT; run.dat gives run.cfg and run.dat. A mixed
    // run.Cfg is not equal to its upper case, so it gives lower case. A name with another ending
    // or none is kept whole.
    if (const QString end = chosen->right(4); end.compare(".cfg", Qt::CaseInsensitive) == 0 ||
                                              end.compare(".dat", Qt::CaseInsensitive) == 0) {
        // The ending is plain ASCII, so its four characters are four bytes of the string as well.
        base.resize(base.size() - 4);
        upper = end == end.toUpper();
    }
    const std::string cfg = base + (upper ? ".CFG" : ".cfg");
    const std::string dat = base + (upper ? ".DAT" : ".dat");
    // Both names are checked, since the dialog could ask about just one of them and the other is
    // derived.
    refuseDeviceName(cfg);
    refuseDeviceName(dat);
    if (!mAtpAlone) {
        const std::string templatePath = besideResults(kTemplateFileName);
        refuseOutputOverInput(mIndex.path, templatePath, dat, "plik DAT");
        refuseOutputOverInput(mIndex.path, templatePath, cfg, "plik CFG");
    }
    refuseOverAtpFiles(dat, "plik DAT");
    refuseOverAtpFiles(cfg, "plik CFG");
    // The two outputs are checked against each other too: if they led to one file, the second
    // write would destroy the first.
    if (const std::optional<std::string> clash =
            fileUseClash({{cfg, "plik CFG", true}, {dat, "plik DAT", true}}))
        throw UserError("Nie można zapisać pliku \"" + os::fullPath(cfg) + "\": " + *clash);
    // The start time is the results file's last write: of the file whose
    // samples are shown, not of another one written over it since.
    if (!mAtpAlone && FileReader(mIndex.path).stamp() != mIndex.stamp)
        throw ResultsChanged(resultsChangedError(mIndex.path));
    // The data first, so that a configuration never names data that are
    // not there.
    saveFileSafely(dat, files.dat);
    saveFileSafely(cfg, files.cfg);
}

// The step that turns times into positions: the given one, else that of the first variable shown.
// With neither, the chart has sample numbers and no time. exportComtrade does not use this value,
// as the fallback of 1 is good for drawing and not for a recording.
std::optional<double> PointViewer::axisStep() const {
    if (mStep)
        return mStep;
    if (mShownVariables.empty())
        return std::nullopt;
    // A file of one sample has no step of its own: any shows it.
    return ownTimeStep(mShownVariables.front().time).value_or(1.0);
}

void PointViewer::addAtp() {
    // The dialog starts beside the data in use: the first ATP file's folder where there is no
    // results file.
    const std::string folder =
        mAtpAlone
            ? os::fromPath(os::toPath(os::fullPath(mAtpFiles.front().file->path())).parent_path())
            : resultsFolder();
    const std::optional<QString> chosen = mPlatform.openFileIn(
        this, QString::fromUtf8("Dodaj przebiegi ATP (.pl4) lub nagranie COMTRADE (.cfg)"),
        fromCore(folder));
    if (!chosen)
        return;
    addAtpFile(toCore(*chosen));
}

// Guarded here and not left to the callers, since dropEvent calls it for one file after another
// outside any guard.
void PointViewer::addAtpFile(const std::string& path) {
    guarded(mPlatform, [&] { listAtpFile(openAtpFile(path)); });
}

// Adds an opened file to the tree and to mAtpFiles, or puts it in the place of the same file
// opened before. A file's row in the tree must equal its place in mAtpFiles, as the keys of chosen
// variables are such pairs of numbers.
void PointViewer::listAtpFile(std::unique_ptr<AtpFile> file) {
    const std::string name = os::fromPath(os::toPath(file->path()).filename());
    // A file opened again takes the place of the one opened before.
    std::size_t place = mAtpFiles.size();
    // A place equal to the size means a new file. Full paths are compared, so one file reached by
    // a relative and by a full path is found again.
    for (std::size_t i = 0; i < mAtpFiles.size(); ++i)
        if (os::fullPath(mAtpFiles[i].file->path()) == os::fullPath(file->path()))
            place = i;
    auto* top = new QTreeWidgetItem(QStringList{fromCore(name)});
    // The file's own row can be opened and closed but not selected; a choice consists of its
    // variables.
    top->setFlags(Qt::ItemIsEnabled);
    top->setToolTip(0, fromCore(os::fullPath(file->path())));
    for (const RecordedName& variable : file->variables())
        top->addChild(
            new QTreeWidgetItem(QStringList{fromCore(variable.name), fromCore(variable.unit)}));
    // Taking out a selected row would signal a new choice while the tree and mAtpFiles do not
    // match yet; the drawing is done by hand at the end.
    const QSignalBlocker quiet(mAtpList);
    if (place < mAtpFiles.size()) {
        // What was shown of it goes with it.
        for (std::size_t i = mShownKeys.size(); i-- > 0;)
            if (mShownKeys[i].first == place) {
                // The two lists run side by side, so the same place goes from both. The loop runs
                // from the back, so erasing does not shift the places still to be looked at.
                mShownKeys.erase(mShownKeys.begin() + static_cast<std::ptrdiff_t>(i));
                mShownVariables.erase(mShownVariables.begin() + static_cast<std::ptrdiff_t>(i));
            }
        // The variables on the chart are of the old contents, so the next drawing must not be
        // skipped.
        mStale = true;
        // takeTopLevelItem hands the row over to the caller, who has to delete it; its children go
        // with it.
        delete mAtpList->takeTopLevelItem(static_cast<int>(place));
        mAtpList->insertTopLevelItem(static_cast<int>(place), top);
        mAtpFiles[place] = {std::move(file), name};
    } else {
        mAtpList->addTopLevelItem(top);
        mAtpFiles.push_back({std::move(file), name});
    }
    top->setExpanded(true);
    mAtpList->show();
    // After show, because fitList counts the tree's columns only when the tree is not hidden.
    fitList();
    // Brings back the choice of the variables still on show; those of a replaced file have lost
    // their keys and stay unselected.
    selectVariables(mShownKeys);
    drawChosen();
}

std::vector<std::pair<std::size_t, std::size_t>> PointViewer::chosenVariables() const {
    std::vector<std::pair<std::size_t, std::size_t>> chosen;
    // The pairs come in the order of the tree, not of the clicks, so the same selection gives the
    // same list and drawChosen can compare it with mShownKeys.
    for (int file = 0; file < mAtpList->topLevelItemCount(); ++file) {
        const QTreeWidgetItem* top = mAtpList->topLevelItem(file);
        for (int variable = 0; variable < top->childCount(); ++variable)
            if (top->child(variable)->isSelected())
                chosen.emplace_back(file, variable);
    }
    return chosen;
}

// Hands out a copy of the values on show, or reads them from the file. This relies on listAtpFile
// dropping the keys of a file it replaces; otherwise the old values would be given for the new
// contents.
std::vector<double> PointViewer::valuesOf(std::size_t file, std::size_t variable) const {
    // What is on show already is not read again.
    for (std::size_t i = 0; i < mShownKeys.size() && i < mShownVariables.size(); ++i)
        if (mShownKeys[i] == std::pair{file, variable})
            return mShownVariables[i].values;
    return mAtpFiles[file].file->values(variable);
}

std::vector<std::pair<std::size_t, std::size_t>> PointViewer::shownVariables() const {
    return mShownKeys;
}

// The selection is made without a signal, so the drawing has to be asked for here.
void PointViewer::showVariables(const std::vector<std::pair<std::size_t, std::size_t>>& variables) {
    selectVariables(variables);
    drawChosen();
}

void PointViewer::selectVariables(
    const std::vector<std::pair<std::size_t, std::size_t>>& variables) {
    // Selecting item by item would otherwise draw the chart once for each of them, with choices
    // that are half made.
    const QSignalBlocker quiet(mAtpList);
    mAtpList->clearSelection();
    // Pairs that name no row of the tree are passed over, as topLevelItem and child return null
    // for them.
    for (const auto& [file, variable] : variables)
        if (QTreeWidgetItem* top = mAtpList->topLevelItem(static_cast<int>(file)))
            if (QTreeWidgetItem* item = top->child(static_cast<int>(variable)))
                item->setSelected(true);
}

// A drag not accepted here brings no dropEvent, so the cursor shows at once that files of other
// kinds are not taken.
void PointViewer::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedAtpFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void PointViewer::dropEvent(QDropEvent* event) {
    const QStringList files = droppedAtpFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // The files are added one after another, and the chart is brought up to date after each one
    // that opens.
    for (const QString& file : files)
        addAtpFile(toCore(file));
}
