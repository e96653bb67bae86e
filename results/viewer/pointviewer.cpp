#include "results/viewer/pointviewer.h"

#include "common/usererror.h"
#include "common/versiontext.h"
#include "results/drawnline.h"
#include "results/modulerecord.h"
#include "results/viewer/serieslegend.h"

#include "common/devicename.h"
#include "common/fileclash.h"
#include "common/os/paths.h"
#include "common/polishcount.h"
#include "common/safefile.h"
#include "common/ui/corebytes.h"
#include "common/ui/errorbox.h"
#include "common/ui/platform.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFileInfo>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QSvgGenerator>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string_view>
#include <tuple>

namespace {

const char* const kCursorHint =
    "Przeciągnij myszą, aby powiększyć fragment; kółko myszy lub + i - przybliża i oddala "
    "próbki wokół kursora, Shift z kółkiem przesuwa; dwuklik lub Home pokazuje cały przebieg.";

// The narrowest view of the sample axis, in samples.
constexpr double kNarrowestView = 4;
// One wheel step (or key press) zooms by this factor; Shift with a wheel
// step moves the view by this part of its width.
constexpr double kZoomStep = 1.25;
constexpr double kPanStep = 0.1;

// A line across the data: the view never leaves it.
QLineSeries* referenceLine(QPointF from, QPointF to, const QPen& pen) {
    auto* line = new QLineSeries;
    line->setPen(pen);
    line->append(from);
    line->append(to);
    return line;
}

// A range of at most `width` inside [low, high] that moves as little as
// possible from [min, max].
std::pair<double, double> keptInside(double min, double max, double low, double high) {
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
    const std::string note = resultsNulNote(index);
    return note.empty() ? note : "; " + note;
}

} // namespace

// Every point of the file, one row each: what the core says of it.
class PointListModel final : public QAbstractTableModel {
public:
    PointListModel(const ResultsIndex& index, QObject* parent)
        : QAbstractTableModel(parent)
        , mIndex(index) {}

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(mIndex.series.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& at, int role) const override {
        if (!at.isValid())
            return {};
        const auto row = static_cast<std::size_t>(at.row());
        const bool faulty = mIndex.series[row].notInteger;
        if (role == Qt::TextAlignmentRole && at.column() > 0)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        // Every name has the room of a mark, so that the names line up: the
        // sign of a fault, else the look of a shown point's line.
        if (role == Qt::DecorationRole && at.column() == 0) {
            if (faulty)
                return mFaultIcon;
            const auto look = mLooks.find(at.row() + 1);
            return look == mLooks.end() ? mBlank : look->second;
        }
        if (role == Qt::ToolTipRole && faulty)
            return fromCore(faultNote(at.row() + 1));
        if (role != Qt::DisplayRole)
            return {};
        return fromCore(pointListCells(at.row() + 1,
                                       mIndex.series[row])[static_cast<std::size_t>(at.column())]);
    }
    // Why no module comes of `point`: the value and its line, read from the
    // file once; empty for a point that gives one.
    std::string faultNote(int point) const {
        if (!mIndex.series[static_cast<std::size_t>(point - 1)].notInteger)
            return {};
        auto known = mFaults.find(point);
        if (known == mFaults.end()) {
            std::string note;
            try {
                if (const std::optional<ValueFault> fault = valueFault(mIndex, point))
                    note = moduleFaultRefusal(point, *fault);
            } catch (const UserError& error) {
                note = "Z punktu nr " + std::to_string(point) +
                       " nie powstanie moduł: jedna z jego wartości nie jest liczbą całkowitą (" +
                       error.what() + ")";
            }
            known = mFaults.emplace(point, note).first;
        }
        return known->second;
    }
    // For each column the row with its longest text, found in one pass
    // that makes no text (a file may hold millions of points): every name
    // has the room of a mark, so its widest cell is the last row's.
    std::array<int, 4> longestRows() const {
        const auto digits = [](std::int64_t value) {
            std::size_t count = value < 0 ? 2 : 1;
            for (std::uint64_t rest = value < 0 ? static_cast<std::uint64_t>(-value)
                                                : static_cast<std::uint64_t>(value);
                 rest >= 10; rest /= 10)
                ++count;
            return count;
        };
        std::array<int, 4> longest{};
        longest[0] = std::max(0, rowCount({}) - 1);
        std::array<std::size_t, 4> length{};
        for (std::size_t row = 0; row < mIndex.series.size(); ++row) {
            const SeriesSummary& summary = mIndex.series[row];
            const std::array<std::size_t, 3> sizes{
                digits(static_cast<std::int64_t>(summary.samples)),
                summary.samples == 0 ? 0 : digits(summary.lowest),
                summary.samples == 0 ? 0 : digits(summary.highest)};
            for (std::size_t column = 1; column < 4; ++column)
                if (sizes[column - 1] > length[column]) {
                    length[column] = sizes[column - 1];
                    longest[column] = static_cast<int>(row);
                }
        }
        return longest;
    }
    // The marks of the points on show: a stroke of each one's pen.
    void setLooks(const std::vector<std::pair<int, QPen>>& looks) {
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
        std::swap(mLooks, marks);
        for (const auto* changed : {&marks, &mLooks})
            for (const auto& [point, mark] : *changed)
                emit dataChanged(index(point - 1, 0), index(point - 1, 0), {Qt::DecorationRole});
    }
    static constexpr QSize kMarkSize{24, 12};

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const kTitles[] = {"punkt", "próbki", "najniższa", "najwyższa"};
        return QString::fromUtf8(kTitles[section]);
    }

private:
    const ResultsIndex& mIndex;
    const QIcon mFaultIcon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    mutable std::map<int, std::string> mFaults;
    std::map<int, QPixmap> mLooks;
    const QPixmap mBlank = [] {
        QPixmap blank(kMarkSize);
        blank.fill(Qt::transparent);
        return blank;
    }();
};

// The chart with the viewer's mouse and keys on top of what QChartView does
// itself (rubber-band zoom on the left button, zoom out on the right).
class PointChartView final : public QChartView {
public:
    PointChartView(QChart* chart, QWidget* parent)
        : QChartView(chart, parent) {
        setRubberBand(QChartView::RectangleRubberBand);
        setRenderHint(QPainter::Antialiasing);
        setMouseTracking(true);
        viewport()->setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }

    // The sample-axis position under the mouse; NaN when it leaves the plot.
    std::function<void(double)> onCursor;
    std::function<void()> onReset;
    // Zooms the sample axis in by `factor` (out below 1) about sample-axis
    // position `at`.
    std::function<void(double factor, double at)> onZoom;
    // Moves the view by `part` of its width, to later samples when positive.
    std::function<void(double part)> onPan;
    // After the rubber band's zoom.
    std::function<void()> onBand;

    // The sample-axis position under the mouse, NaN when it is not over the
    // plot: from the axis as it is now, so that it holds right after any
    // change of the view.
    double cursorSample() const {
        const auto* axis = qobject_cast<const QValueAxis*>(chart()->axes(Qt::Horizontal).value(0));
        const QRectF area = chart()->plotArea();
        if (!mOver || !axis || area.width() <= 0)
            return std::numeric_limits<double>::quiet_NaN();
        const QPointF at = chartPosition(mLastPosition);
        if (!area.contains(at))
            return std::numeric_limits<double>::quiet_NaN();
        return axis->min() + (at.x() - area.left()) / area.width() * (axis->max() - axis->min());
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override {
        QChartView::mouseMoveEvent(event);
        mOver = true;
        mLastPosition = event->position();
        onCursor(cursorSample());
    }
    void leaveEvent(QEvent* event) override {
        QChartView::leaveEvent(event);
        mOver = false;
        onCursor(std::numeric_limits<double>::quiet_NaN());
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return QChartView::mouseDoubleClickEvent(event);
        onReset();
        event->accept();
    }
    // The right button zooms out as the wheel does, and never past the data.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton) {
            mLastPosition = event->position();
            onZoom(0.5, cursorSample());
            event->accept();
            return;
        }
        QChartView::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton)
            onBand();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Home)
            return QChartView::keyPressEvent(event);
        onReset();
        event->accept();
    }
    // The wheel zooms the samples about the one under the mouse, which stays
    // where it is; with Shift, or sideways, it moves along them.
    void wheelEvent(QWheelEvent* event) override {
        const QPoint angle = event->angleDelta();
        const bool sideways = angle.y() == 0 && angle.x() != 0;
        const int delta = sideways ? angle.x() : angle.y();
        if (delta == 0)
            return QChartView::wheelEvent(event);
        mOver = true;
        mLastPosition = event->position();
        if (sideways || (event->modifiers() & Qt::ShiftModifier))
            onPan(-delta / 120.0 * kPanStep);
        else if (std::isfinite(cursorSample()))
            onZoom(std::pow(kZoomStep, delta / 120.0), cursorSample());
        else
            return QChartView::wheelEvent(event);
        event->accept();
    }

private:
    QPointF chartPosition(QPointF viewPosition) const {
        return chart()->mapFromScene(mapToScene(viewPosition.toPoint()));
    }

    QPointF mLastPosition;
    bool mOver = false;
};

PointViewer* newPointViewer(Platform& platform, const std::string& resultsPath, int point,
                            QWidget* owner) {
    ResultsIndex index = indexResultsFile(resultsPath);
    if (index.series.empty())
        throw UserError(kNoSeriesError);
    return new PointViewer(platform, std::move(index), point, owner);
}

PointViewer::PointViewer(Platform& platform, ResultsIndex index, int point, QWidget* owner)
    : QWidget(owner, Qt::Window)
    , mPlatform(platform)
    , mIndex(std::move(index))
    , mPoint(point) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("PointViewer");
    buildChart();
    buildList();
    const auto [top, bottom] = buildControls();
    layOut(top, bottom);
    resize(1100, 620);
    fitList();
    showPoints({mPoint});
}

PointViewer::~PointViewer() = default;

void PointViewer::buildChart() {
    mChart = new QChart;
    mChart->setAnimationOptions(QChart::NoAnimation);
    mSampleAxis = new QValueAxis(mChart);
    mSampleAxis->setTitleText(QString::fromUtf8("numer próbki"));
    mValueAxis = new QValueAxis(mChart);
    mValueAxis->setTitleText(QString::fromUtf8("wartość (w jednostkach pliku wyników)"));
    for (QValueAxis* axis : {mSampleAxis, mValueAxis}) {
        axis->setLabelFormat("%.0f");
        // Ticks on whole multiples of a 1-2-5 step, kept readable at every
        // zoom.
        axis->setTickInterval(1);
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(0);
        connect(axis, &QValueAxis::rangeChanged, this, [this, axis](qreal min, qreal max) {
            axis->setTickInterval(tickStep(max - min));
            placeCutLabel();
            if (axis == mSampleAxis) {
                drawLines();
                refreshCursor();
            }
        });
    }
    mChart->addAxis(mSampleAxis, Qt::AlignBottom);
    mChart->addAxis(mValueAxis, Qt::AlignLeft);
    mCutLabel = new QGraphicsSimpleTextItem(mChart);
    mCutLabel->setZValue(10);
    mChart->legend()->hide();
    mLegend = new SeriesLegend(mChart);
    mLegend->setZValue(10);
    mChartMargins = mChart->margins();
    connect(mChart, &QChart::plotAreaChanged, this, [this] {
        placeCutLabel();
        placeLegend();
        drawLines();
        refreshCursor();
    });

    mView = new PointChartView(mChart, this);
    mView->setObjectName("chartView");
    mView->onCursor = [this](double x) { showCursorAt(x); };
    mView->onReset = [this] { resetZoom(); };
    mView->onZoom = [this](double factor, double at) { zoomSamples(factor, at); };
    mView->onPan = [this](double part) {
        const double width = mSampleAxis->max() - mSampleAxis->min();
        showSamples(mSampleAxis->min() + part * width, mSampleAxis->max() + part * width);
    };
    mView->onBand = [this] { keepOnData(); };
}

void PointViewer::buildList() {
    mListModel = new PointListModel(mIndex, this);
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
    connect(mList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        guarded(mPlatform, [this] {
            // A point that cannot be read (the file changed) leaves the list
            // on what the chart and the title still show.
            try {
                drawChosen();
                mDrawnChoice = mList->selectionModel()->selection();
            } catch (...) {
                keepListOnDrawn();
                throw;
            }
        });
    });
}

void PointViewer::keepListOnDrawn() {
    mList->selectionModel()->select(mDrawnChoice, QItemSelectionModel::ClearAndSelect);
    const QSignalBlocker quiet(mShowFour);
    mShowFour->setChecked(mShown.size() > 1 && shownPoints() == std::vector<int>{1, 2, 3, 4});
}

std::pair<QLayout*, QLayout*> PointViewer::buildControls() {
    mShowFour = new QCheckBox(QString::fromUtf8("Pokaż punkty 1–4"), this);
    mShowFour->setObjectName("showAllPoints");
    connect(mShowFour, &QCheckBox::toggled, this, [this](bool four) {
        std::vector<int> points{mPoint};
        if (four) {
            points.clear();
            for (int k = 1; k <= 4 && k <= static_cast<int>(mIndex.series.size()); ++k)
                points.push_back(k);
        }
        showPoints(points);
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
        connect(zoom, &QShortcut::activated, this,
                [this, factor = factor] { zoomSamples(factor, mView->cursorSample()); });
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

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
    bottom->addWidget(button("saveAllModules", "Zapisz moduły wszystkich punktów…",
                             &PointViewer::saveAllModules));
    bottom->addStretch();
    bottom->addWidget(button("exportPng", "Zapisz &PNG…", &PointViewer::exportPng));
    bottom->addWidget(button("exportSvg", "Zapisz &SVG…", &PointViewer::exportSvg));
    bottom->addWidget(button("exportCsv", "Zapisz &CSV…", &PointViewer::exportCsv));
    bottom->addWidget(close);

    auto* top = new QHBoxLayout;
    top->addWidget(mShowFour);
    top->addStretch();
    top->addWidget(whole);
    return {top, bottom};
}

void PointViewer::layOut(QLayout* top, QLayout* bottom) {
    mCursorLabel = new QLabel(this);
    mCursorLabel->setObjectName("cursorLabel");
    // The hint takes up to two lines, the readout one: the chart above keeps
    // its size whichever is shown.
    mCursorLabel->setWordWrap(true);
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
    auto* split = new QSplitter(this);
    split->addWidget(mList);
    split->addWidget(chartSide);
    split->setStretchFactor(1, 1);
    split->setSizes({300, 800});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
}

void PointViewer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (mPlaced)
        return;
    mPlaced = true;
    // The arrow keys move through the points at once.
    mList->setFocus();
    // Over its owner, not wherever the desktop would put a new window.
    if (QWidget* owner = parentWidget()) {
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

void PointViewer::showPoints(const std::vector<int>& points) {
    QItemSelection chosen;
    for (int point : points)
        if (point >= 1 && point <= mListModel->rowCount({}))
            chosen.select(mListModel->index(point - 1, 0), mListModel->index(point - 1, 3));
    mList->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
    if (!points.empty())
        mList->scrollTo(mListModel->index(points.front() - 1, 0));
    drawChosen();
}

const SampleRow& PointViewer::samplesOf(int point) {
    auto found = mRead.find(point);
    if (found == mRead.end())
        found = mRead.emplace(point, readIndexedSeries(mIndex, point)).first;
    return found->second;
}

void PointViewer::drawChosen() {
    std::vector<int> points;
    for (const QModelIndex& row : mList->selectionModel()->selectedRows())
        points.push_back(row.row() + 1);
    std::sort(points.begin(), points.end());
    const std::size_t chosen = points.size();
    if (points.size() > kMostShownTogether)
        points.resize(kMostShownTogether);
    if (points == shownPoints() && !mShown.empty()) {
        mNoteLabel->setText(noteText(chosen));
        return;
    }
    Shown shown;
    for (int point : points)
        shown.push_back({point, samplesOf(point)});
    mShown = std::move(shown);

    const QSignalBlocker quiet(mShowFour);
    mShowFour->setChecked(points.size() > 1 && points == std::vector<int>{1, 2, 3, 4});
    mSaveModule->setEnabled(mShown.size() == 1);

    mLines.clear();
    mChart->removeAllSeries();
    mCutMark = nullptr;
    const ViewBounds bounds = viewBounds(mShown);
    const auto attach = [this](QLineSeries* series, bool inLegend) {
        mChart->addSeries(series);
        series->attachAxis(mSampleAxis);
        series->attachAxis(mValueAxis);
        for (QLegendMarker* marker : mChart->legend()->markers(series))
            marker->setVisible(inLegend);
    };
    attach(referenceLine({bounds.samples.min, 0}, {bounds.samples.max, 0}, QPen(Qt::black, 1)),
           false);
    if (showsModuleCut(mShown)) {
        mCutMark =
            referenceLine({kModuleCutAt, bounds.values.min}, {kModuleCutAt, bounds.values.max},
                          QPen(QColor(90, 90, 90), 1.5, Qt::DashLine));
        attach(mCutMark, false);
    }
    std::vector<SeriesLegend::Entry> entries;
    for (const ShownSeries& shownSeries : mShown) {
        auto* series = new QLineSeries;
        series->setName(fromCore(pointName(shownSeries.point)));
        series->setPen(seriesPen(mLines.size()));
        attach(series, true);
        mLines.push_back({series, &shownSeries.samples});
        entries.push_back({series->pen(), series->name()});
    }
    // One point is named by the title.
    if (entries.size() < 2)
        entries.clear();
    std::vector<std::pair<int, QPen>> looks;
    for (std::size_t i = 0; i < mShown.size(); ++i)
        looks.emplace_back(mShown[i].point, mLines[i].series->pen());
    mListModel->setLooks(looks);
    mLegend->setEntries(std::move(entries));
    placeLegend();

    mBounds = bounds;
    resetZoom();
    drawLines();
    const QString fileName = QFileInfo(fromCore(mIndex.path)).fileName();
    const QString title = mShown.empty()
                              ? fileName
                              : fromCore(shownName(mShown)) + QString::fromUtf8(" – ") + fileName;
    setWindowTitle(title);
    mChart->setTitle(title);
    mCutLabel->setText(fromCore(moduleCutLabel()));
    mNoteLabel->setText(noteText(chosen));
    refreshCursor();
    placeCutLabel();
}

QString PointViewer::noteText(std::size_t chosen) const {
    std::string note = chosenNote(chosen) + sampleNote(mShown) + nulNote(mIndex);
    for (const ShownSeries& series : mShown)
        if (const std::string fault = mListModel->faultNote(series.point); !fault.empty())
            note += ". " + fault;
    return fromCore(note);
}

void PointViewer::placeLegend() {
    const QRectF area = mChart->plotArea();
    mLegend->setVisible(!mLegend->entries().empty());
    // As many rows as the plot is high; the chart leaves the legend's width
    // free on the right of the plot.
    mLegend->fitHeight(area.height() >= 1 ? area.height() : mView->height() - 120);
    QMargins margins = mChartMargins;
    margins.setRight(margins.right() + static_cast<int>(std::ceil(mLegend->width())));
    if (mChart->margins() != margins)
        mChart->setMargins(margins);
    mLegend->setPos(area.right(), area.top());
}

void PointViewer::drawLines() {
    if (mLines.empty())
        return;
    // In the device's pixels, where the chart lies in the view. Before the
    // first layout the plot has no width yet: as wide as a wide screen
    // until it has.
    const double ratio = mView->devicePixelRatioF();
    const QRectF plot = mChart->plotArea();
    const double left =
        mView->viewportTransform().map(mChart->mapToScene(plot.topLeft())).x() * ratio;
    const double width = plot.width() >= 1 ? plot.width() * ratio : 4000;
    for (const DrawnLine& line : mLines) {
        const std::vector<ChartValue> drawn =
            drawnPoints(*line.samples, mSampleAxis->min(), mSampleAxis->max(), left, width);
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(drawn.size()));
        for (const ChartValue& value : drawn)
            points.append(QPointF(value.x, value.y));
        line.series->replace(points);
    }
}

void PointViewer::placeCutLabel() {
    const bool inside =
        mCutMark && mSampleAxis->min() < kModuleCutAt && kModuleCutAt < mSampleAxis->max();
    mCutLabel->setVisible(inside);
    if (!inside)
        return;
    const QRectF area = mChart->plotArea();
    const double x = mChart->mapToPosition(QPointF(kModuleCutAt, 0), mCutMark).x();
    const double width = mCutLabel->boundingRect().width();
    // Right of the mark, or left of it where the plot ends first, and
    // never out of the plot on the left.
    const double left = x + 6 + width <= area.right() ? x + 6 : x - 6 - width;
    mCutLabel->setPos(std::max(left, area.left() + 4), area.top() + 4);
}

void PointViewer::showCursorAt(double x) {
    const std::string text = cursorText(mShown, x);
    mCursorLabel->setText(text.empty() ? QString::fromUtf8(kCursorHint) : fromCore(text));
}

void PointViewer::widenTicksFor(const ViewBounds& bounds) {
    mSampleAxis->setTickInterval(std::max(mSampleAxis->tickInterval(), bounds.samples.step));
    mValueAxis->setTickInterval(std::max(mValueAxis->tickInterval(), bounds.values.step));
}

void PointViewer::resetZoom() {
    widenTicksFor(mBounds);
    mChart->zoomReset();
    mSampleAxis->setRange(mBounds.samples.min, mBounds.samples.max);
    mValueAxis->setRange(mBounds.values.min, mBounds.values.max);
    refreshCursor();
}

void PointViewer::keepOnData() {
    const auto [sampleMin, sampleMax] = keptInside(mSampleAxis->min(), mSampleAxis->max(),
                                                   mBounds.samples.min, mBounds.samples.max);
    const auto [valueMin, valueMax] =
        keptInside(mValueAxis->min(), mValueAxis->max(), mBounds.values.min, mBounds.values.max);
    mSampleAxis->setRange(sampleMin, sampleMax);
    mValueAxis->setRange(valueMin, valueMax);
    refreshCursor();
}

void PointViewer::zoomSamples(double factor, double at) {
    const double from = mSampleAxis->min();
    const double to = mSampleAxis->max();
    if (!std::isfinite(at) || at < from || at > to)
        at = (from + to) / 2;
    showSamples(at - (at - from) / factor, at + (to - at) / factor);
}

void PointViewer::showSamples(double from, double to) {
    const AxisRange& whole = mBounds.samples;
    const double wholeWidth = whole.max - whole.min;
    const double width = std::clamp(to - from, std::min(kNarrowestView, wholeWidth), wholeWidth);
    // A view narrower or wider than the data allows keeps its middle.
    const double middle = (from + to) / 2;
    if (width != to - from) {
        from = middle - width / 2;
        to = middle + width / 2;
    }
    std::tie(from, to) = keptInside(from, to, whole.min, whole.max);
    // The whole series has the bounds of a reset, zero line and all; a part
    // of it the range of its own samples.
    const AxisRange values =
        to - from >= wholeWidth ? mBounds.values : visibleValues(mShown, from, to, mBounds.values);
    mChart->zoomReset();
    mSampleAxis->setTickInterval(std::max(mSampleAxis->tickInterval(), tickStep(to - from)));
    mValueAxis->setTickInterval(std::max(mValueAxis->tickInterval(), values.step));
    mSampleAxis->setRange(from, to);
    mValueAxis->setRange(values.min, values.max);
    refreshCursor();
}

void PointViewer::refreshCursor() {
    showCursorAt(mView->cursorSample());
}

void PointViewer::fitList() {
    // Every column as wide as its widest cell (the header's included), the
    // list as wide as its columns: nothing in it is cut or wrapped.
    QHeaderView& header = *mList->horizontalHeader();
    QStyleOptionViewItem option;
    option.initFrom(mList);
    option.font = mList->font();
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.decorationSize = mList->iconSize();
    int total = 0;
    const std::array<int, 4> longest = mListModel->longestRows();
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
    const int listWidth = total + frame + scrollBar + 2;
    // Before the first showing the splitter has no width yet: the window's.
    if (auto* split = qobject_cast<QSplitter*>(mList->parentWidget())) {
        const int all = (split->isVisible() ? split->width() : width()) - split->handleWidth();
        split->setSizes({listWidth, std::max(all - listWidth, 1)});
    }
}

std::string PointViewer::resultsFolder() const {
    return os::fromPath(os::toPath(os::fullPath(mIndex.path)).parent_path());
}

std::string PointViewer::besideResults(const std::string& name) const {
    return os::fromPath(os::toPath(resultsFolder()) / os::toPath(name));
}

QString PointViewer::suggestedPath(const QString& suffix) const {
    std::string points = mShown.size() == 1 ? "punkt_" : "punkty_";
    for (const ShownSeries& series : mShown)
        points += (&series == &mShown.front() ? "" : "-") + std::to_string(series.point);
    return fromCore(besideResults(os::fromPath(os::toPath(mIndex.path).stem()) + '_' + points +
                                  '.' + toCore(suffix)));
}

void PointViewer::exportTo(const QString& title, const QString& filter, const QString& suffix,
                           const QByteArray& bytes) {
    const std::optional<QString> chosen =
        mPlatform.exportFileName(this, {title, suggestedPath(suffix), filter, suffix});
    if (!chosen)
        return;
    const std::string path = toCore(*chosen);
    refuseDeviceName(path);
    // The dialog may have asked whether to replace the file, but not
    // whether it is one the window reads ("plik PNG nadpisałby plik
    // wyników ...").
    refuseOutputOverInput(mIndex.path, besideResults(kTemplateFileName), path,
                          "plik " + toCore(suffix.toUpper()));
    saveFileSafely(path,
                   std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void PointViewer::exportPng() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    mView->grab().save(&buffer, "PNG");
    exportTo(QString::fromUtf8("Zapisz wykres jako PNG"), QString::fromUtf8("Obraz PNG (*.png)"),
             "png", bytes);
}

void PointViewer::exportSvg() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(mView->size());
    generator.setViewBox(QRect(QPoint(0, 0), mView->size()));
    generator.setTitle(mChart->title());
    QPainter painter(&generator);
    // An SVG file is not clipped when it is shown, and the chart draws a
    // line as one short line per segment: the chart is drawn without its
    // lines, then each line as one path cut to the plot area. A drawing
    // that can be enlarged takes every sample, not the points the screen
    // needs at its width.
    struct Line {
        QLineSeries* series;
        QList<QPointF> points;
        const SampleRow* samples = nullptr;
    };
    std::vector<Line> lines;
    for (QAbstractSeries* series : mChart->series())
        if (auto* line = qobject_cast<QLineSeries*>(series)) {
            const auto drawn =
                std::find_if(mLines.begin(), mLines.end(),
                             [line](const DrawnLine& d) { return d.series == line; });
            lines.push_back(
                {line, line->points(), drawn == mLines.end() ? nullptr : drawn->samples});
            line->clear();
        }
    mView->render(&painter);
    const ChartValue low{mSampleAxis->min(), mValueAxis->min()};
    const ChartValue high{mSampleAxis->max(), mValueAxis->max()};
    const auto inView = [this](ChartValue value, QLineSeries* series) {
        const QPointF inScene =
            mChart->mapToScene(mChart->mapToPosition(QPointF(value.x, value.y), series));
        // In the view's own coordinates, unrounded: mapFromScene would
        // round every point to a pixel of the screen.
        return QPointF(mView->viewport()->mapTo(mView, QPoint(0, 0))) +
               mView->viewportTransform().map(inScene);
    };
    for (Line& line : lines) {
        line.series->replace(line.points);
        std::vector<ChartValue> values;
        if (line.samples)
            for (std::size_t n = 0; n < line.samples->size(); ++n)
                values.push_back(
                    {static_cast<double>(n + 1), static_cast<double>((*line.samples)[n])});
        else
            for (const QPointF& point : line.points)
                values.push_back({point.x(), point.y()});
        QPainterPath path;
        for (const std::vector<ChartValue>& piece : clippedPolyline(values, low, high)) {
            path.moveTo(inView(piece.front(), line.series));
            for (std::size_t i = 1; i < piece.size(); ++i)
                path.lineTo(inView(piece[i], line.series));
        }
        painter.setPen(line.series->pen());
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.end();
    exportTo(QString::fromUtf8("Zapisz wykres jako SVG"), QString::fromUtf8("Rysunek SVG (*.svg)"),
             "svg", bytes);
}

void PointViewer::exportCsv() {
    const std::string csv = seriesCsv(mShown);
    exportTo(QString::fromUtf8("Zapisz próbki jako CSV"), QString::fromUtf8("Tabela CSV (*.csv)"),
             "csv", QByteArray(csv.data(), static_cast<qsizetype>(csv.size())));
}

void PointViewer::saveModule() {
    if (mShown.size() != 1)
        return;
    const int point = mShown.front().point;
    // A value no module takes refuses the module before the file is asked
    // for.
    if (mIndex.series[static_cast<std::size_t>(point - 1)].notInteger) {
        if (const std::optional<ValueFault> fault = valueFault(mIndex, point))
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
        writePointModule(mIndex, point, besideResults(kTemplateFileName), modulePath);
    const std::string told = pointModuleSavedText(
        result, mIndex.series[static_cast<std::size_t>(point - 1)].samples, modulePath);
    mPlatform.informationBox(this, fromCore(told + "."), QString::fromUtf8("Moduł"));
}

void PointViewer::saveAllModules() {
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
                             static_cast<int>(mIndex.series.size()), this);
    progress.setWindowTitle(QString::fromUtf8("Moduły wszystkich punktów"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    progress.setValue(0);
    AllPointsOptions run;
    // The modules are of the file this window shows, or of none.
    run.readAs = mIndex.stamp;
    run.keepRows = false;
    AllPointsResult all;
    try {
        all = convertAllPoints(
            mIndex.path, templatePath, chosen, version.substr(0, version.find('\n')), {},
            [&](const ManifestRow& row, std::size_t) {
                progress.setValue(row.point);
                return !progress.wasCanceled();
            },
            run);
    } catch (const ResultsChanged& changed) {
        progress.reset();
        // The window shows what it read: the file as it is now is another
        // window's, read anew.
        if (mPlatform.errorBoxOffering(this, fromCore(changed.what()),
                                       QString::fromUtf8("Moduły wszystkich punktów"),
                                       QString::fromUtf8("Wczytaj ponownie"))) {
            PointViewer* fresh = newPointViewer(mPlatform, mIndex.path, mPoint, parentWidget());
            fresh->show();
            close();
        }
        return;
    }
    progress.reset();
    const std::string told = allPointsSummary(all);
    mPlatform.informationBox(this, fromCore(told), QString::fromUtf8("Moduły wszystkich punktów"));
}
