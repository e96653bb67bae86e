#include "results/viewer/pointviewer.h"

#include "common/usererror.h"
#include "common/versiontext.h"
#include "results/drawnline.h"
#include "results/modulerecord.h"

#include "common/devicename.h"
#include "common/fileclash.h"
#include "common/os.h"
#include "common/safefile.h"
#include "common/ui/corebytes.h"
#include "common/ui/errorbox.h"
#include "common/ui/platform.h"

#include <QAbstractTableModel>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFileInfo>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QHeaderView>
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
#include <QSvgGenerator>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string_view>

namespace {

const char* const kCursorHint =
    "Przeciągnij myszą, aby powiększyć fragment; kółko myszy przybliża i oddala; "
    "dwuklik lub Home pokazuje cały przebieg.";

QColor colourOf(int point) {
    // Told apart on a white chart, in the order the points are listed.
    static const QColor kColours[] = {{220, 0, 0},   {0, 80, 200},  {0, 140, 60},  {200, 120, 0},
                                      {130, 0, 170}, {0, 150, 160}, {120, 80, 30}, {220, 0, 140}};
    return kColours[static_cast<std::size_t>(point - 1) % std::size(kColours)];
}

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
        if (role == Qt::TextAlignmentRole && at.column() > 0)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        const auto row = static_cast<std::size_t>(at.row());
        return fromCore(pointListCells(at.row() + 1,
                                       mIndex.series[row])[static_cast<std::size_t>(at.column())]);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const kTitles[] = {"punkt", "próbki", "najniższa", "najwyższa"};
        return QString::fromUtf8(kTitles[section]);
    }

private:
    const ResultsIndex& mIndex;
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
    std::function<void()> onWheelZoom;

protected:
    void mouseMoveEvent(QMouseEvent* event) override {
        QChartView::mouseMoveEvent(event);
        const QPointF at = chartPosition(event->position());
        onCursor(chart()->plotArea().contains(at) ? chart()->mapToValue(at).x()
                                                  : std::numeric_limits<double>::quiet_NaN());
    }
    void leaveEvent(QEvent* event) override {
        QChartView::leaveEvent(event);
        onCursor(std::numeric_limits<double>::quiet_NaN());
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return QChartView::mouseDoubleClickEvent(event);
        onReset();
        event->accept();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Home)
            return QChartView::keyPressEvent(event);
        onReset();
        event->accept();
    }
    // Zooms about the point under the mouse, so that it stays where it is.
    void wheelEvent(QWheelEvent* event) override {
        const int delta = event->angleDelta().y();
        const QRectF area = chart()->plotArea();
        const QPointF at = chartPosition(event->position());
        if (delta == 0 || !area.contains(at))
            return QChartView::wheelEvent(event);
        const double factor = std::pow(1.25, delta / 120.0);
        chart()->zoomIn(QRectF(at.x() - (at.x() - area.left()) / factor,
                               at.y() - (at.y() - area.top()) / factor, area.width() / factor,
                               area.height() / factor));
        onWheelZoom();
        event->accept();
    }

private:
    QPointF chartPosition(QPointF viewPosition) const {
        return chart()->mapFromScene(mapToScene(viewPosition.toPoint()));
    }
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
            if (axis == mSampleAxis)
                drawLines();
        });
    }
    mChart->addAxis(mSampleAxis, Qt::AlignBottom);
    mChart->addAxis(mValueAxis, Qt::AlignLeft);
    mCutLabel = new QGraphicsSimpleTextItem(mChart);
    mCutLabel->setZValue(10);
    connect(mChart, &QChart::plotAreaChanged, this, [this] {
        placeCutLabel();
        drawLines();
    });

    mView = new PointChartView(mChart, this);
    mView->setObjectName("chartView");
    mView->onCursor = [this](double x) { showCursorAt(x); };
    mView->onReset = [this] { resetZoom(); };
    mView->onWheelZoom = [this] { keepOnData(); };
}

void PointViewer::buildList() {
    mListModel = new PointListModel(mIndex, this);
    mList = new QTableView(this);
    mList->setObjectName("pointList");
    mList->setModel(mListModel);
    mList->setSelectionBehavior(QAbstractItemView::SelectRows);
    mList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mList->verticalHeader()->hide();
    mList->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    mList->horizontalHeader()->setStretchLastSection(true);
    connect(mList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { guarded(mPlatform, [this] { drawChosen(); }); });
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
        mNoteLabel->setText(fromCore(chosenNote(chosen) + sampleNote(mShown) + nulNote(mIndex)));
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
    for (const ShownSeries& shownSeries : mShown) {
        auto* series = new QLineSeries;
        series->setName(fromCore(pointName(shownSeries.point)));
        series->setPen(QPen(colourOf(shownSeries.point), 1.5));
        attach(series, true);
        mLines.push_back({series, &shownSeries.samples});
    }

    mBounds = bounds;
    resetZoom();
    drawLines();
    mChart->legend()->setVisible(mShown.size() > 1);
    mChart->legend()->setAlignment(Qt::AlignTop);
    const QString fileName = QFileInfo(fromCore(mIndex.path)).fileName();
    const QString title = mShown.empty()
                              ? fileName
                              : fromCore(shownName(mShown)) + QString::fromUtf8(" – ") + fileName;
    setWindowTitle(title);
    mChart->setTitle(title);
    mCutLabel->setText(fromCore(moduleCutLabel()));
    mNoteLabel->setText(fromCore(chosenNote(chosen) + sampleNote(mShown) + nulNote(mIndex)));
    showCursorAt(std::numeric_limits<double>::quiet_NaN());
    placeCutLabel();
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
}

void PointViewer::keepOnData() {
    const auto [sampleMin, sampleMax] = keptInside(mSampleAxis->min(), mSampleAxis->max(),
                                                   mBounds.samples.min, mBounds.samples.max);
    const auto [valueMin, valueMax] =
        keptInside(mValueAxis->min(), mValueAxis->max(), mBounds.values.min, mBounds.values.max);
    mSampleAxis->setRange(sampleMin, sampleMax);
    mValueAxis->setRange(valueMin, valueMax);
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
        return QPointF(mView->viewport()->mapTo(mView, QPoint(0, 0))) +
               mView->mapFromScene(inScene).toPointF();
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
    const std::optional<QString> chosen =
        mPlatform.exportFileName(this, {QString::fromUtf8("Zapisz moduł z tego punktu"),
                                        fromCore(besideResults(kModuleFileName)),
                                        QString::fromUtf8("Moduł EMTP-ATP (*.mod)"), "mod"});
    if (!chosen)
        return;
    const std::string modulePath = toCore(*chosen);
    refuseDeviceName(modulePath);
    const std::string templatePath = besideResults(kTemplateFileName);
    // The dialog asked before overwriting, but not whether the file is one
    // the module is made from.
    refuseModuleOverInput(mIndex.path, templatePath, modulePath);
    const ConversionResult result = convertIndexedSeries(
        mIndex, point, templatePath, modulePath, [&](const ConversionResult& converted) {
            refuseAModuleWithoutSamples(converted, templatePath, modulePath);
        });
    std::string told = "Zapisano moduł punktu " + std::to_string(point) + " (" +
                       std::to_string(result.assignmentLines) + " próbek) do pliku " + modulePath;
    if (const std::optional<std::string> notice =
            moduleCutNotice(point, mIndex.series[static_cast<std::size_t>(point - 1)].samples))
        told += "; " + *notice;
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
    int lastDone = 0;
    const AllPointsResult all = convertAllPoints(
        mIndex.path, templatePath, chosen, version.substr(0, version.find('\n')),
        [&](const ResultsIndex& index) {
            std::vector<FileUse> uses{
                {mIndex.path, "plik wyników"},
                {templatePath, "szablon"},
                {os::fromPath(os::toPath(chosen) / kManifestFileName), "zapis konwersji", true}};
            for (std::size_t k = 1; k <= index.series.size(); ++k)
                uses.push_back({pointModulePath(chosen, static_cast<int>(k)),
                                "moduł punktu " + std::to_string(k), true});
            if (const std::optional<std::string> clash = fileUseClash(uses))
                throw UserError(*clash);
        },
        [&](const ManifestRow& row, std::size_t) {
            lastDone = row.point;
            progress.setValue(row.point);
            return !progress.wasCanceled();
        });
    progress.reset();
    const int written = static_cast<int>(all.rows.size()) - all.refused;
    std::string told = "Zapisano moduły " + std::to_string(written) + " z " +
                       std::to_string(all.rows.size()) + " punktów (folder punkt-NNN na punkt) i " +
                       "zapis konwersji " + all.manifest + ".";
    if (all.refused > 0)
        told += " Bez modułu: " + std::to_string(all.refused) +
                " (powód w kolumnie \"uwagi\" zapisu konwersji).";
    if (all.stopped)
        told += " Zapis przerwano po punkcie " + std::to_string(lastDone) + ".";
    if (!all.earlier.empty())
        told += " W folderze zostały też moduły punktów, których ten plik nie ma (" +
                all.earlier.front() + (all.earlier.size() > 1 ? " i dalsze" : "") +
                "): są z wcześniejszego zapisu.";
    mPlatform.informationBox(this, fromCore(told), QString::fromUtf8("Moduły wszystkich punktów"));
}
