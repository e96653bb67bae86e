/*
 * Runs a window that charts one point's samples, or those of points 1 to 4 together, with zooming,
 * a cursor read-out and export to PNG, SVG and CSV. The constructor makes and connects the axes,
 * labels and buttons once; showPoints() then refills the chart whenever the choice changes and
 * records its full ranges in mBounds. PointChartView turns mouse and key events into two
 * callbacks, for the cursor position and for resetting the zoom. Range changes on the axes pick
 * new tick steps and move the cut mark's label. Each export builds its bytes in memory before
 * exportTo() asks for a file name.
 */
#include "results/pointviewer.h"

#include "common/devicename.h"
#include "common/safefile.h"
#include "common/ui/corebytes.h"
#include "common/ui/errorbox.h"
#include "common/ui/platform.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFileInfo>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSvgGenerator>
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

QString fromCore(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The colour depends on the point number alone, so a point keeps it whether shown by itself or
// with the others; the default serves point 4.
QColor colourOf(int point) {
    switch (point) {
    case 1:
        return {220, 0, 0};
    case 2:
        return {0, 80, 200};
    case 3:
        return {0, 140, 60};
    default:
        return {200, 120, 0};
    }
}

// A line far past both ends of the axis, so that zooming out shows no end.
QLineSeries* referenceLine(QPointF from, QPointF to, const QPen& pen) {
    // Has no owner until attach() hands it to the chart.
    auto* line = new QLineSeries;
    line->setPen(pen);
    line->append(from);
    line->append(to);
    return line;
}

} // namespace

// The chart with the viewer's mouse and keys on top of what QChartView does
// itself (rubber-band zoom on the left button, zoom out on the right).
class PointChartView final : public QChartView {
public:
    PointChartView(QChart* chart, QWidget* parent)
        : QChartView(chart, parent) {
        setRubberBand(QChartView::RectangleRubberBand);
        setRenderHint(QPainter::Antialiasing);
        // Without tracking, move events come only while a button is held, and the cursor text
        // would not follow a plain move.
        setMouseTracking(true);
        viewport()->setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }

    // The sample-axis position under the mouse; NaN when it leaves the plot.
    std::function<void(double)> onCursor;
    // Both callbacks are called without a test for emptiness, so they have to be set before the
    // first event; PointViewer does so right after making the view.
    std::function<void()> onReset;

protected:
    void mouseMoveEvent(QMouseEvent* event) override {
        QChartView::mouseMoveEvent(event);
        const QPointF at = chartPosition(event->position());
        onCursor(chart()->plotArea().contains(at) ? chart()->mapToValue(at).x()
                                                  : std::numeric_limits<double>::quiet_NaN());
    }
    void leaveEvent(QEvent* event) override {
        QChartView::leaveEvent(event);
        // No move event comes once the mouse is outside, so the last value would stay on show
        // without this.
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
        // One wheel notch is a delta of 120 and gives 1.25; -120 gives 0.8, a rectangle larger
        // than the plot, so the same zoomIn() call zooms out. With the plot from 100 to 600 and
        // the mouse at 300, one notch gives a rectangle from 140 to 540: the mouse is at 40
        // percent of the width in both.
        const double factor = std::pow(1.25, delta / 120.0);
        chart()->zoomIn(QRectF(at.x() - (at.x() - area.left()) / factor,
                               at.y() - (at.y() - area.top()) / factor, area.width() / factor,
                               area.height() / factor));
        event->accept();
    }

private:
    // Goes from view to scene to chart coordinates, the ones that plotArea() and mapToValue() use.
    QPointF chartPosition(QPointF viewPosition) const {
        return chart()->mapFromScene(mapToScene(viewPosition.toPoint()));
    }
};

PointViewer::PointViewer(Platform& platform, const SampleTable& samples, int point,
                         const std::string& resultsPath, QWidget* owner)
    : QWidget(owner, Qt::Window)
    , mPlatform(platform)
    , mSamples(samples)
    , mPoint(point)
    , mResultsPath(resultsPath) {
    // Closing the window deletes it, so it has to be created with new and not used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("PointViewer");
    const QString fileName = QFileInfo(fromCore(resultsPath)).fileName();
    setWindowTitle(fromCore(pointName(point)) + QString::fromUtf8(" – ") + fileName);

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
        // Anchored at 0, ticks fall on multiples of the step: an axis from 1 to 301 shows 50, 100
        // and so on, not 1, 51, 101.
        axis->setTickAnchor(0);
        // Runs for each change of range, whether by wheel, rubber band, reset or setRange(): a
        // view 40 wide gets a step of 5.
        connect(axis, &QValueAxis::rangeChanged, this, [this, axis](qreal min, qreal max) {
            axis->setTickInterval(tickStep(max - min));
            placeCutLabel();
        });
    }
    mChart->addAxis(mSampleAxis, Qt::AlignBottom);
    mChart->addAxis(mValueAxis, Qt::AlignLeft);
    mCutLabel = new QGraphicsSimpleTextItem(mChart);
    mCutLabel->setZValue(10);
    // Resizing the window moves the plot without changing an axis range, so the label needs this
    // signal as well.
    connect(mChart, &QChart::plotAreaChanged, this, [this] { placeCutLabel(); });

    mView = new PointChartView(mChart, this);
    mView->setObjectName("chartView");
    mView->onCursor = [this](double x) { showCursorAt(x); };
    mView->onReset = [this] { resetZoom(); };

    mShowAll = new QCheckBox(QString::fromUtf8("Pokaż wszystkie cztery punkty"), this);
    mShowAll->setObjectName("showAllPoints");
    connect(mShowAll, &QCheckBox::toggled, this, [this] { showPoints(); });
    auto* whole = new QPushButton(QString::fromUtf8("Cały przebieg"), this);
    whole->setObjectName("wholeSeries");
    connect(whole, &QPushButton::clicked, this, [this] { resetZoom(); });
    // Works with the focus on another widget of the window too, where the view's own key handler
    // gets no event.
    auto* home = new QShortcut(QKeySequence(Qt::Key_Home), this);
    connect(home, &QShortcut::activated, this, [this] { resetZoom(); });

    mCursorLabel = new QLabel(this);
    mCursorLabel->setObjectName("cursorLabel");
    mNoteLabel = new QLabel(this);
    mNoteLabel->setObjectName("noteLabel");

    // The member pointer is copied into the click handler, as the parameters of this lambda are
    // gone when the click comes.
    const auto exportButton = [this](const char* name, const char* text,
                                     void (PointViewer::*run)()) {
        auto* button = new QPushButton(QString::fromUtf8(text), this);
        button->setObjectName(name);
        connect(button, &QPushButton::clicked, this,
                [this, run] { guarded(mPlatform, [this, run] { (this->*run)(); }); });
        return button;
    };
    auto* close = new QPushButton(QString::fromUtf8("Zamknij"), this);
    close->setObjectName("closeViewer");
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    top->addWidget(mShowAll);
    top->addStretch();
    top->addWidget(whole);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(exportButton("exportPng", "Zapisz PNG…", &PointViewer::exportPng));
    bottom->addWidget(exportButton("exportSvg", "Zapisz SVG…", &PointViewer::exportSvg));
    bottom->addWidget(exportButton("exportCsv", "Zapisz CSV…", &PointViewer::exportCsv));
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(mView, 1);
    layout->addWidget(mCursorLabel);
    layout->addWidget(mNoteLabel);
    layout->addLayout(bottom);

    resize(900, 600);
    // Comes last, as it uses the chart, axes, check box and labels made above.
    showPoints();
}

PointViewer::~PointViewer() = default;

void PointViewer::showPoints() {
    mShown = mShowAll->isChecked() ? ShownPoints{1, 2, 3, 4} : ShownPoints{mPoint};
    // The zoom is undone before the new ranges are set: zoomReset() goes back to the ranges from
    // before the first zoom, so a later reset would otherwise bring back those of the previous
    // choice.
    resetZoom();
    mChart->removeAllSeries();
    // removeAllSeries() has deleted the line this pointed to, and placeCutLabel() takes null to
    // mean that there is no mark.
    mCutMark = nullptr;

    const ViewBounds bounds = viewBounds(mSamples, mShown);
    // The order matters: a series has to be in the chart before axes can be attached to it and
    // before its legend markers exist. The chart then owns the series.
    const auto attach = [this](QLineSeries* series, bool inLegend) {
        mChart->addSeries(series);
        series->attachAxis(mSampleAxis);
        series->attachAxis(mValueAxis);
        for (QLegendMarker* marker : mChart->legend()->markers(series))
            marker->setVisible(inLegend);
    };

    const double valueSpan = bounds.values.max - bounds.values.min;
    const double sampleSpan = bounds.samples.max - bounds.samples.min;
    // For samples 1 to 301 the zero line runs from -29999 to 30301. The ranges set further down,
    // not these lengths, decide what is in view.
    attach(referenceLine({bounds.samples.min - 100 * sampleSpan, 0},
                         {bounds.samples.max + 100 * sampleSpan, 0}, QPen(Qt::black, 1)),
           false);
    if (showsModuleCut(mSamples, mShown)) {
        mCutMark = referenceLine({kModuleCutAt, bounds.values.min - 100 * valueSpan},
                                 {kModuleCutAt, bounds.values.max + 100 * valueSpan},
                                 QPen(QColor(90, 90, 90), 1.5, Qt::DashLine));
        attach(mCutMark, false);
    }
    for (int point : mShown) {
        const SampleRow& row = mSamples[static_cast<std::size_t>(point - 1)];
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(row.size()));
        // Sample n lies at n, counted from 1, which is what the cursor text and kModuleCutAt
        // expect.
        for (std::size_t n = 0; n < row.size(); ++n)
            points.append(QPointF(static_cast<double>(n + 1), row[n]));
        auto* series = new QLineSeries;
        series->setName(fromCore(pointName(point)));
        series->setPen(QPen(colourOf(point), 1.5));
        series->replace(points);
        attach(series, true);
    }

    mBounds = bounds;
    // Has to come before setRange(), while the ticks may still be set for a much smaller range.
    widenTicksFor(mBounds);
    mSampleAxis->setRange(bounds.samples.min, bounds.samples.max);
    mValueAxis->setRange(bounds.values.min, bounds.values.max);
    mChart->legend()->setVisible(mShown.size() > 1);
    mChart->legend()->setAlignment(Qt::AlignTop);
    const QString fileName = QFileInfo(fromCore(mResultsPath)).fileName();
    mChart->setTitle(mShown.size() > 1 ? QString::fromUtf8("Punkty nr 1–4 – ") + fileName
                                       : windowTitle());
    mCutLabel->setText(fromCore(moduleCutLabel(mShown)));

    std::string note = "próbki:";
    for (int point : mShown)
        note += (point == mShown.front() ? " " : ", ") +
                (mShown.size() > 1 ? "punkt " + std::to_string(point) + " – " : std::string()) +
                std::to_string(mSamples[static_cast<std::size_t>(point - 1)].size());
    if (mShown.front() == 1)
        if (const std::optional<std::string> notice = moduleCutNotice(1, mSamples[0].size()))
            note += "; " + *notice;
    mNoteLabel->setText(fromCore(note));
    // The value under the cursor belonged to the previous choice; NaN brings back the hint until
    // the mouse moves again.
    showCursorAt(std::numeric_limits<double>::quiet_NaN());
    // Called directly because the new text may have another width, and rangeChanged stays silent
    // when the new ranges equal the old ones.
    placeCutLabel();
}

void PointViewer::placeCutLabel() {
    const bool inside =
        mCutMark && mSampleAxis->min() < kModuleCutAt && kModuleCutAt < mSampleAxis->max();
    mCutLabel->setVisible(inside);
    if (!inside)
        return;
    const QRectF area = mChart->plotArea();
    // With the mark at 700, a label 200 wide and the plot ending at 800, the right side would need
    // 906, so the label starts at 494 instead.
    const double x = mChart->mapToPosition(QPointF(kModuleCutAt, 0), mCutMark).x();
    const double width = mCutLabel->boundingRect().width();
    // Right of the mark, or left of it where the plot ends first, and
    // never out of the plot on the left.
    const double left = x + 6 + width <= area.right() ? x + 6 : x - 6 - width;
    mCutLabel->setPos(std::max(left, area.left() + 4), area.top() + 4);
}

void PointViewer::showCursorAt(double x) {
    const std::string text = cursorText(mSamples, mShown, x);
    mCursorLabel->setText(text.empty() ? QString::fromUtf8(kCursorHint) : fromCore(text));
}

// Raises the tick steps ahead of a range that grows, as the rangeChanged handler adjusts them only
// after the change. Going from a view 5 samples wide, with step 1, back to 1000 samples would
// otherwise ask for about a thousand ticks; this sets the step to 100 first. It never lowers a
// step, which is left to the handler.
void PointViewer::widenTicksFor(const ViewBounds& bounds) {
    mSampleAxis->setTickInterval(std::max(mSampleAxis->tickInterval(), bounds.samples.step));
    mValueAxis->setTickInterval(std::max(mValueAxis->tickInterval(), bounds.values.step));
}

void PointViewer::resetZoom() {
    widenTicksFor(mBounds);
    mChart->zoomReset();
}

QString PointViewer::suggestedPath(const QString& suffix) const {
    const QFileInfo results(fromCore(mResultsPath));
    const QString points =
        mShown.size() > 1 ? QStringLiteral("punkty_1-4") : QStringLiteral("punkt_%1").arg(mPoint);
    // completeBaseName() drops only the last suffix: run.v2.txt and point 3 give
    // run.v2_punkt_3.png in the folder of the results file.
    return results.absolutePath() + '/' + results.completeBaseName() + '_' + points + '.' + suffix;
}

// Shared end of the three exports. Nothing is written when the dialog is cancelled, and the
// explicit length keeps zero bytes, which a PNG contains.
void PointViewer::exportTo(const QString& title, const QString& filter, const QString& suffix,
                           const QByteArray& bytes) {
    const std::optional<QString> chosen =
        mPlatform.exportFileName(this, {title, suggestedPath(suffix), filter, suffix});
    if (!chosen)
        return;
    refuseDeviceName(toCore(*chosen));
    saveFileSafely(toCore(*chosen),
                   std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void PointViewer::exportPng() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Takes the view as it is on screen, with its present size and zoom.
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
    mView->render(&painter);
    // Finishes the SVG document; without it the buffer would not yet hold the complete text when
    // the bytes are passed on.
    painter.end();
    exportTo(QString::fromUtf8("Zapisz wykres jako SVG"), QString::fromUtf8("Rysunek SVG (*.svg)"),
             "svg", bytes);
}

void PointViewer::exportCsv() {
    // Takes the shown series in full, whatever part of them the zoom has in view.
    const std::string csv = seriesCsv(mSamples, mShown);
    exportTo(QString::fromUtf8("Zapisz próbki jako CSV"), QString::fromUtf8("Tabela CSV (*.csv)"),
             "csv", QByteArray(csv.data(), static_cast<qsizetype>(csv.size())));
}
