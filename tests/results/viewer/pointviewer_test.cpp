#include "results/viewer/pointviewer.h"

#include "results/viewer/pointlistmodel.h"
#include "results/viewer/serieslegend.h"

#include "common/ui/corebytes.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/gate.h"
#include "tests/support/qtscratchfolder.h"
#include "tests/support/resultstext.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Point 1 runs past the module's 512 samples and the conversion's 1001;
// point 2 stays within 512; point 3 holds nothing; points 4 and 5 a few.
std::vector<SampleRow> someSeries() {
    std::vector<SampleRow> series(5);
    for (int n = 1; n <= 1500; ++n)
        series[0].push_back(static_cast<std::int32_t>(3000000 * std::sin(n / 40.0)));
    for (int n = 1; n <= 300; ++n)
        series[1].push_back(-1000 * n);
    series[3] = {500000, 600000, 700000, 800000, 900000};
    for (int n = 1; n <= 10; ++n)
        series[4].push_back(100000 + n);
    return series;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class PointViewerTest : public QtScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        writeFileBytes(path("FT01.F85"), resultsText(mSeries));
        writeFileBytes(path("pusty.mod"), templateText(20));
    }

    PointViewer& open(int point) {
        mViewer = new PointViewer(mPlatform, indexResultsFile(path("FT01.F85")), point, &mOwner);
        mViewer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(mViewer));
        return *mViewer;
    }
    QChartView& view() const { return *mViewer->findChild<QChartView*>("chartView"); }
    QChart& chart() const { return *view().chart(); }
    QTableView& list() const { return *mViewer->findChild<QTableView*>("pointList"); }
    QValueAxis& axis(Qt::Orientation orientation) const {
        return *qobject_cast<QValueAxis*>(chart().axes(orientation).front());
    }
    QString label(const char* name) const { return mViewer->findChild<QLabel*>(name)->text(); }
    // The sample number the readout names; 0 without one.
    int readSample() const {
        const QString text = label("cursorLabel");
        if (!text.startsWith(QString::fromUtf8("próbka ")))
            return 0;
        return text.mid(7, text.indexOf(':') - 7).toInt();
    }
    SeriesLegend& legend() const {
        for (QGraphicsItem* item : chart().childItems())
            if (auto* found = dynamic_cast<SeriesLegend*>(item))
                return *found;
        throw std::logic_error("no legend");
    }
    QImage exportedPng() {
        mPlatform.exportAnswers = {qpath("wykres.png")};
        click("exportPng");
        const std::string bytes = readFileBytes(path("wykres.png"));
        return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                                static_cast<int>(bytes.size()), "PNG");
    }
    void click(const char* name) const { mViewer->findChild<QPushButton*>(name)->click(); }
    // Shows `point` alone and saves its module, the file question answered
    // with `file` in the folder.
    void saveModuleOf(int point, const std::string& file) {
        mViewer->showPoints({point});
        mPlatform.exportAnswers = {qpath(file)};
        click("saveModule");
    }
    QGraphicsSimpleTextItem* cutLabel() const {
        for (QGraphicsItem* item : chart().childItems())
            if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item))
                return text;
        return nullptr;
    }
    // The series of the points, without the zero line and the mark.
    std::vector<QLineSeries*> pointSeries() const {
        std::vector<QLineSeries*> found;
        for (QAbstractSeries* series : chart().series())
            if (series->name().startsWith("Punkt nr "))
                found.push_back(qobject_cast<QLineSeries*>(series));
        return found;
    }
    Shown shownOf(const std::vector<int>& points) const {
        Shown shown;
        for (int point : points)
            shown.push_back({point, mSeries[static_cast<std::size_t>(point - 1)]});
        return shown;
    }
    // Where a value of the chart lies in the view's viewport.
    QPoint viewPosition(QPointF value) const {
        return view().mapFromScene(chart().mapToScene(chart().mapToPosition(value)));
    }
    void turnWheel(QPointF at, int delta) const {
        const QPoint centre = viewPosition(at);
        QWheelEvent wheel(centre, view().viewport()->mapToGlobal(centre), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view().viewport(), &wheel);
    }

    FakePlatform mPlatform;
    const std::vector<SampleRow> mSeries = someSeries();
    QWidget mOwner;
    PointViewer* mViewer = nullptr;
};

TEST_F(PointViewerTest, ListsEveryPointAndShowsEverySampleWithTheModulesCut) {
    open(1);
    EXPECT_EQ(mViewer->windowTitle(), QString::fromUtf8("Punkt nr 1 – FT01.F85"));
    EXPECT_EQ(chart().title(), mViewer->windowTitle());
    EXPECT_EQ(mViewer->parentWidget(), &mOwner);
    EXPECT_TRUE(mViewer->isWindow());

    QAbstractItemModel& rows = *list().model();
    ASSERT_EQ(rows.rowCount(), 5);
    const auto cell = [&rows](int row, int column) {
        return rows.data(rows.index(row, column)).toString().toStdString();
    };
    const SampleRow& first = mSeries[0];
    EXPECT_EQ(cell(0, 0), "Punkt nr 1");
    EXPECT_EQ(cell(0, 1), "1500");
    EXPECT_EQ(cell(0, 2), std::to_string(*std::min_element(first.begin(), first.end())));
    EXPECT_EQ(cell(0, 3), std::to_string(*std::max_element(first.begin(), first.end())));
    EXPECT_EQ(cell(2, 1), "0");
    EXPECT_EQ(cell(2, 2), "");
    EXPECT_EQ(cell(4, 0), "Punkt nr 5");
    EXPECT_EQ(cell(4, 3), "100010");

    const std::vector<QLineSeries*> series = pointSeries();
    ASSERT_EQ(series.size(), 1u);
    ASSERT_EQ(series[0]->count(), 1500);
    EXPECT_EQ(series[0]->at(0), QPointF(1, first[0]));
    EXPECT_EQ(series[0]->at(1499), QPointF(1500, first[1499]));
    EXPECT_FALSE(legend().isVisible());

    const ViewBounds bounds = viewBounds(shownOf({1}));
    EXPECT_EQ(axis(Qt::Horizontal).min(), bounds.samples.min);
    EXPECT_EQ(axis(Qt::Horizontal).max(), bounds.samples.max);
    EXPECT_EQ(axis(Qt::Vertical).min(), bounds.values.min);
    EXPECT_EQ(axis(Qt::Vertical).max(), bounds.values.max);

    ASSERT_NE(cutLabel(), nullptr);
    EXPECT_TRUE(cutLabel()->isVisible());
    EXPECT_EQ(label("noteLabel").toStdString(), sampleNote(shownOf({1})));
    EXPECT_TRUE(label("noteLabel")
                    .contains(QString::fromUtf8("moduł przyjmuje 512 z 1500 próbek punktu 1")));
}

TEST_F(PointViewerTest, APointWithinTheModulesArrayHasNoCut) {
    open(2);
    EXPECT_EQ(mViewer->windowTitle(), QString::fromUtf8("Punkt nr 2 – FT01.F85"));
    ASSERT_EQ(pointSeries().size(), 1u);
    EXPECT_EQ(pointSeries()[0]->count(), 300);
    EXPECT_FALSE(cutLabel()->isVisible());
    EXPECT_FALSE(label("noteLabel").contains(QString::fromUtf8("moduł")));
}

TEST_F(PointViewerTest, PointsChosenInTheListAreShownTogether) {
    open(2);
    QItemSelection chosen;
    for (int row : {1, 4})
        chosen.select(list().model()->index(row, 0), list().model()->index(row, 3));
    list().selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);

    const std::vector<QLineSeries*> series = pointSeries();
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0]->name(), "Punkt nr 2");
    EXPECT_EQ(series[1]->name(), "Punkt nr 5");
    EXPECT_EQ(series[1]->count(), 10);
    EXPECT_EQ(mViewer->windowTitle(), QString::fromUtf8("Punkty nr 2, 5 – FT01.F85"));
    EXPECT_TRUE(legend().isVisible());
    // A module comes from one point only.
    EXPECT_FALSE(mViewer->findChild<QPushButton*>("saveModule")->isEnabled());

    // The check box is a shortcut to points 1 to 4, and back.
    auto* four = mViewer->findChild<QCheckBox*>("showAllPoints");
    four->setChecked(true);
    EXPECT_EQ(mViewer->shownPoints(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(list().selectionModel()->selectedRows().size(), 4);
    EXPECT_TRUE(cutLabel()->isVisible());
    EXPECT_EQ(axis(Qt::Horizontal).max(), 1500);
    four->setChecked(false);
    EXPECT_EQ(mViewer->shownPoints(), (std::vector<int>{2}));
    EXPECT_TRUE(mViewer->findChild<QPushButton*>("saveModule")->isEnabled());
}

TEST_F(PointViewerTest, ANulThatEndsTheTextIsSaidUnderTheChart) {
    std::vector<SampleRow> two(2, SampleRow{100000, 200000, 300000});
    std::string text = resultsText(two);
    const std::size_t second = text.find(kMarker, text.find(kMarker) + 1);
    text.insert(text.find('\n', second) + 1, std::string(1, '\0'));
    writeFileBytes(path("FT01.F85"), text + resultsText(mSeries));
    open(1);
    EXPECT_EQ(list().model()->rowCount(), 2);
    const std::size_t nulLine = std::count(text.begin(), text.begin() + text.find('\0'), '\n') + 1;
    const std::string note = "tekst pliku wyników '" + path("FT01.F85") +
                             "' kończy bajt NUL w wierszu " + std::to_string(nulLine) +
                             ", więc serii zapisanych po nim nie odczytano";
    EXPECT_TRUE(label("noteLabel").endsWith(fromCore("; " + note)))
        << label("noteLabel").toStdString();
    mViewer->showPoints({2});
    EXPECT_TRUE(label("noteLabel").endsWith(fromCore("; " + note)));
}

TEST_F(PointViewerTest, AChoiceOfThousandsOfPointsShowsTheFirstOnes) {
    // Drawing every point of a large file at once held the window for
    // seconds per thousand points and took memory in proportion.
    std::vector<SampleRow> many(kMostShownTogether + 5, SampleRow{100000, 200000, 300000});
    writeFileBytes(path("FT01.F85"), resultsText(many));
    open(1);
    list().selectAll();
    std::vector<int> first;
    for (int k = 1; k <= static_cast<int>(kMostShownTogether); ++k)
        first.push_back(k);
    EXPECT_EQ(mViewer->shownPoints(), first);
    EXPECT_EQ(pointSeries().size(), kMostShownTogether);
    EXPECT_TRUE(
        label("noteLabel")
            .startsWith(QString::fromUtf8("zaznaczono %1 punktów, pokazano pierwsze %2; próbki:")
                            .arg(kMostShownTogether + 5)
                            .arg(kMostShownTogether)))
        << label("noteLabel").toStdString();
    // One fewer chosen is still more than are shown, and the note says so.
    list().selectionModel()->select(list().model()->index(0, 0),
                                    QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    EXPECT_TRUE(
        label("noteLabel")
            .startsWith(QString::fromUtf8("zaznaczono %1 punkty").arg(kMostShownTogether + 4)));
}

TEST_F(PointViewerTest, TheMouseReadsValuesZoomsAndStaysOnTheData) {
    open(1);
    const double fullMin = axis(Qt::Horizontal).min();
    const double fullMax = axis(Qt::Horizontal).max();

    // A pixel of the screen spans more than one sample: the one read is
    // next to sample 1200, and its value is the file's.
    QTest::mouseMove(view().viewport(), viewPosition({1200, 0}));
    const int read = readSample();
    EXPECT_NEAR(read, 1200, 1);
    EXPECT_EQ(label("cursorLabel"), QString::fromUtf8("próbka %1: %2")
                                        .arg(read)
                                        .arg(mSeries[0][static_cast<std::size_t>(read - 1)]));

    // The wheel zooms in about the point under the mouse.
    turnWheel({750, 0}, 600);
    EXPECT_GT(axis(Qt::Horizontal).min(), fullMin);
    EXPECT_LT(axis(Qt::Horizontal).max(), fullMax);
    EXPECT_NEAR((axis(Qt::Horizontal).min() + axis(Qt::Horizontal).max()) / 2, 750, 50);

    // Out again, far, near one end: the view ends where the data does.
    for (int i = 0; i < 6; ++i)
        turnWheel({axis(Qt::Horizontal).min() + 20, 0}, -600);
    EXPECT_EQ(axis(Qt::Horizontal).min(), fullMin);
    EXPECT_EQ(axis(Qt::Horizontal).max(), fullMax);
    EXPECT_GE(axis(Qt::Vertical).min(), viewBounds(shownOf({1})).values.min);
    EXPECT_LE(axis(Qt::Vertical).max(), viewBounds(shownOf({1})).values.max);

    // A rubber band from sample 100 to 200, then a double-click.
    const QPoint from = viewPosition({100, axis(Qt::Vertical).max() - 1});
    const QPoint to = viewPosition({200, axis(Qt::Vertical).min() + 1});
    QTest::mousePress(view().viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(view().viewport(), to);
    QTest::mouseRelease(view().viewport(), Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_NEAR(axis(Qt::Horizontal).min(), 100, 2);
    EXPECT_NEAR(axis(Qt::Horizontal).max(), 200, 2);
    EXPECT_FALSE(cutLabel()->isVisible());
    QTest::mouseDClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, viewPosition({150, 0}));
    EXPECT_EQ(axis(Qt::Horizontal).min(), fullMin);
    EXPECT_EQ(axis(Qt::Horizontal).max(), fullMax);
    EXPECT_TRUE(cutLabel()->isVisible());

    // Home too, from deep inside: the ticks must not run into the hundreds
    // of thousands on the way.
    for (int i = 0; i < 10; ++i)
        turnWheel({500, 0}, 600);
    EXPECT_LT(axis(Qt::Horizontal).max() - axis(Qt::Horizontal).min(), 10);
    view().setFocus();
    QTest::keyClick(&view(), Qt::Key_Home);
    EXPECT_EQ(axis(Qt::Vertical).min(), viewBounds(shownOf({1})).values.min);
    EXPECT_EQ(axis(Qt::Horizontal).max(), fullMax);
}

TEST_F(PointViewerTest, OpensOverItsOwnerAndEscClosesIt) {
    mOwner.setGeometry(400, 300, 500, 400);
    mOwner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mOwner));
    open(4);
    const QPoint offset = mViewer->frameGeometry().center() - mOwner.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();

    QPointer<PointViewer> viewer = mViewer;
    QTest::keyClick(mViewer, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viewer.isNull());
}

TEST_F(PointViewerTest, ExportsWriteWhatIsShownAndLeaveTheWorkingDirectory) {
    const QString startDir = QDir::currentPath();
    open(4);
    mViewer->showPoints({1, 4, 5});
    mPlatform.exportAnswers = {qpath("wykres.csv"), qpath("wykres.png"), qpath("wykres.svg"),
                               std::nullopt, qpath("brak/wykres.csv")};
    click("exportCsv");
    click("exportPng");
    click("exportSvg");
    click("exportCsv");
    click("exportCsv");

    EXPECT_EQ(readFileBytes(path("wykres.csv")), seriesCsv(shownOf({1, 4, 5})));
    EXPECT_EQ(readFileBytes(path("wykres.png")).rfind("\x89PNG\r\n", 0), 0u);
    const std::string svg = readFileBytes(path("wykres.svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos) << svg.substr(0, 200);
    EXPECT_NE(svg.find("Punkty nr 1, 4, 5"), std::string::npos);
    // Each line one path, not one short line per segment.
    EXPECT_LT(occurrences(svg, "<polyline"), 100);
    EXPECT_GE(occurrences(svg, "<path"), 3);
    EXPECT_EQ(QDir::currentPath(), startDir);

    ASSERT_EQ(mPlatform.exportRequests.size(), 5u);
    EXPECT_EQ(mPlatform.exportRequests[0].suggestedPath, qpath("FT01_punkty_1-4-5.csv"));
    EXPECT_EQ(mPlatform.exportRequests[0].suffix, "csv");
    EXPECT_EQ(mPlatform.exportRequests[1].suffix, "png");
    EXPECT_EQ(mPlatform.exportRequests[2].suffix, "svg");

    // A cancelled dialog writes nothing; a folder that is not there fails
    // in the error box.
    ASSERT_EQ(mPlatform.boxes.size(), 1u);
    EXPECT_TRUE(mPlatform.boxes[0].text.startsWith("Cannot create file \"" +
                                                   qpath("brak/wykres.csv") + "\""))
        << mPlatform.boxes[0].text.toStdString();
}

// The points of every path of an SVG file, one list per path.
std::vector<std::vector<QPointF>> svgPaths(const std::string& svg) {
    std::vector<std::vector<QPointF>> paths;
    for (std::size_t at = svg.find(" d=\""); at != std::string::npos;
         at = svg.find(" d=\"", at + 1)) {
        const std::size_t end = svg.find('"', at + 4);
        std::string d = svg.substr(at + 4, end - at - 4);
        std::replace_if(
            d.begin(), d.end(),
            [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == ','; }, ' ');
        std::istringstream numbers(d);
        paths.emplace_back();
        for (double x = 0, y = 0; numbers >> x >> y;)
            paths.back().push_back({x, y});
    }
    return paths;
}

TEST_F(PointViewerTest, AnSvgOfAZoomedChartDrawsNothingOutsideThePicture) {
    open(1);
    // About a third of the samples and of the values on show: most of the
    // line runs out of the plot.
    turnWheel({750, 0}, 600);
    mPlatform.exportAnswers = {qpath("zoom.svg")};
    click("exportSvg");
    const std::string svg = readFileBytes(path("zoom.svg"));
    // Every point of every path lies in the picture of the view.
    const double width = view().width();
    const double height = view().height();
    std::size_t points = 0;
    for (const std::vector<QPointF>& line : svgPaths(svg)) {
        for (const QPointF& point : line) {
            EXPECT_GE(point.x(), 0);
            EXPECT_LE(point.x(), width);
            EXPECT_GE(point.y(), 0);
            EXPECT_LE(point.y(), height);
        }
        points += line.size();
    }
    EXPECT_GT(points, 100u);
}

// Long noisy series with lone spikes, as a results file of long runs holds
// them: tens of samples to a pixel column.
std::vector<SampleRow> longSeries() {
    std::vector<SampleRow> series(3);
    std::uint32_t state = 777;
    for (int n = 1; n <= 60000; ++n) {
        state = state * 1664525u + 1013904223u;
        const auto noise = static_cast<std::int32_t>(state >> 16) - 32768;
        series[0].push_back(static_cast<std::int32_t>(3000000 * std::sin(n / 900.0)) + 8 * noise +
                            (n % 4111 == 0 ? 2500000 : 0));
        series[1].push_back(static_cast<std::int32_t>(-1500000 * std::cos(n / 5000.0)) + noise);
    }
    for (int n = 1; n <= 700; ++n)
        series[2].push_back(400 * n - 200000);
    return series;
}

// The chart as drawn, as drawn when each point's line is handed every
// sample, and without the points' lines; the handed points are put back
// after.
struct ThreePictures {
    QImage drawn;
    QImage whole;
    QImage bare;
};

ThreePictures pictures(const std::function<QImage()>& take, const std::vector<QLineSeries*>& lines,
                       const std::vector<SampleRow>& samples, const std::vector<int>& points) {
    QTest::qWait(20);
    ThreePictures taken;
    taken.drawn = take();
    std::vector<QList<QPointF>> handed;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        handed.push_back(lines[i]->points());
        QList<QPointF> every;
        const SampleRow& row = samples[static_cast<std::size_t>(points[i] - 1)];
        for (std::size_t n = 0; n < row.size(); ++n)
            every.append(QPointF(static_cast<double>(n + 1), row[n]));
        lines[i]->replace(every);
    }
    taken.whole = take();
    for (QLineSeries* line : lines)
        line->clear();
    taken.bare = take();
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i]->replace(handed[i]);
    return taken;
}

// The pixels of `picture` that a line paints: those that differ from the
// picture without it.
std::vector<std::vector<bool>> inkOf(const QImage& picture, const QImage& bare) {
    EXPECT_EQ(picture.size(), bare.size());
    std::vector<std::vector<bool>> ink(
        static_cast<std::size_t>(picture.height()),
        std::vector<bool>(static_cast<std::size_t>(picture.width())));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ink[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                picture.pixel(x, y) != bare.pixel(x, y);
    return ink;
}

// The inked pixels of `a` with no inked pixel of `b` at most one pixel
// away (the eight around it).
int strayPixels(const std::vector<std::vector<bool>>& a, const std::vector<std::vector<bool>>& b) {
    const auto height = static_cast<int>(a.size());
    const auto width = height > 0 ? static_cast<int>(a[0].size()) : 0;
    const auto inked = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height &&
               b[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    };
    int stray = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!a[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = inked(x + dx, y + dy);
            stray += !near;
        }
    return stray;
}

TEST_F(PointViewerTest, ALongSeriesIsDrawnAsItsWholeLineWouldBe) {
    const std::vector<SampleRow> series = longSeries();
    writeFileBytes(path("FT01.F85"), resultsText(series));
    open(1);
    // The PNG export: a picture of the chart as it is on the screen.
    const auto exported = [this] {
        mPlatform.exportAnswers = {qpath("wykres.png")};
        click("exportPng");
        const std::string bytes = readFileBytes(path("wykres.png"));
        return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                                static_cast<int>(bytes.size()), "PNG");
    };
    const auto check = [&](const std::vector<int>& points, const char* what) {
        SCOPED_TRACE(what);
        const std::vector<QLineSeries*> lines = pointSeries();
        ASSERT_EQ(lines.size(), points.size());
        // At most four points a pixel column, and every sample of the six
        // columns at and beside the plot's edges.
        const double columns = chart().plotArea().width() * view().devicePixelRatioF();
        const double perColumn =
            (axis(Qt::Horizontal).max() - axis(Qt::Horizontal).min()) / columns;
        for (QLineSeries* line : lines)
            EXPECT_LE(line->count(), 4 * (std::ceil(columns) + 1) + 6 * (perColumn + 1) + 2);
        // The chart strokes a line segment by segment, and the smoothed
        // edges of thousands of overlapping segments come out darker than
        // those of a few: no picture of fewer points is the same to the
        // byte. What must hold is where the line is: every pixel either
        // picture paints lies next to (or on) one the other paints. A spike
        // left out, a column's span cut short or a line shifted by two
        // pixels shows as pixels painted in one picture alone.
        const ThreePictures taken = pictures(exported, lines, series, points);
        ASSERT_EQ(taken.drawn.size(), taken.whole.size());
        const auto drawn = inkOf(taken.drawn, taken.bare);
        const auto whole = inkOf(taken.whole, taken.bare);
        EXPECT_EQ(strayPixels(drawn, whole), 0);
        EXPECT_EQ(strayPixels(whole, drawn), 0);
    };
    check({1}, "whole");
    EXPECT_LT(pointSeries()[0]->count(), 60000 / 10);

    // What the mouse reads is the file's sample, whatever the line was
    // handed.
    QList<QPointF> handed = pointSeries()[0]->points();
    double unhanded = 30000;
    while (std::any_of(handed.begin(), handed.end(), [&](QPointF p) { return p.x() == unhanded; }))
        ++unhanded;
    const std::string expected = "próbka " + std::to_string(static_cast<int>(unhanded)) + ": " +
                                 std::to_string(series[0][static_cast<std::size_t>(unhanded) - 1]);
    mViewer->showCursorAt(unhanded);
    EXPECT_EQ(label("cursorLabel").toStdString(), expected);

    turnWheel({20000, 0}, 480);
    EXPECT_GT(axis(Qt::Horizontal).min(), 1);
    check({1}, "zoomed");
    mViewer->resize(mViewer->width() - 300, mViewer->height());
    check({1}, "narrower");
    mViewer->resetZoom();
    mViewer->showPoints({1, 2, 3});
    check({1, 2, 3}, "three points");
}

TEST_F(PointViewerTest, AModuleFromThisPointIsWhatPointKGives) {
    open(5);
    mPlatform.exportAnswers = {qpath("transit.mod")};
    click("saveModule");
    ASSERT_EQ(mPlatform.exportRequests.size(), 1u);
    EXPECT_EQ(mPlatform.exportRequests[0].suggestedPath, qpath("transit.mod"));
    EXPECT_EQ(mPlatform.exportRequests[0].suffix, "mod");
    convertResultFiles(path("FT01.F85"), path("pusty.mod"), path("point5.mod"), {}, 5);
    EXPECT_EQ(readFileBytes(path("transit.mod")), readFileBytes(path("point5.mod")));
    ASSERT_EQ(mPlatform.boxes.size(), 1u);
    EXPECT_EQ(mPlatform.boxes[0].kind, FakePlatform::Box::Information);
    EXPECT_TRUE(mPlatform.boxes[0].text.startsWith(
        QString::fromUtf8("Zapisano moduł punktu 5 (10 próbek) do pliku ")));

    // Point 1's module takes 512 of its 1500 samples, and says so.
    saveModuleOf(1, "one.mod");
    ASSERT_EQ(mPlatform.boxes.size(), 2u);
    EXPECT_TRUE(mPlatform.boxes[1].text.contains(
        QString::fromUtf8("moduł przyjmuje 512 z 1500 próbek punktu 1")));

    // A point without a sample gets no module.
    saveModuleOf(3, "three.mod");
    ASSERT_EQ(mPlatform.boxes.size(), 3u);
    EXPECT_EQ(mPlatform.boxes[2].kind, FakePlatform::Box::Error);
    EXPECT_TRUE(mPlatform.boxes[2].text.contains(
        QString::fromUtf8("w serii wartości punktu 3 nie ma żadnej próbki")));
    EXPECT_FALSE(std::filesystem::exists(path("three.mod")));
}

TEST_F(PointViewerTest, AModuleNeverTakesThePlaceOfWhatItIsMadeFrom) {
    open(2);
    const std::string results = readFileBytes(path("FT01.F85"));
    saveModuleOf(2, "FT01.F85");
    saveModuleOf(2, "pusty.mod");
    EXPECT_EQ(readFileBytes(path("FT01.F85")), results);
    EXPECT_EQ(readFileBytes(path("pusty.mod")), templateText(20));
    ASSERT_EQ(mPlatform.boxes.size(), 2u);
    EXPECT_EQ(mPlatform.boxes[0].kind, FakePlatform::Box::Error);
    EXPECT_TRUE(mPlatform.boxes[0].text.contains(QString::fromUtf8("nadpisałby plik wyników")))
        << mPlatform.boxes[0].text.toStdString();
    EXPECT_TRUE(mPlatform.boxes[1].text.contains(QString::fromUtf8("nadpisałby szablon")))
        << mPlatform.boxes[1].text.toStdString();

    // Nor does the record of all points, by whatever name it reaches a file.
    std::filesystem::create_directory(path("wszystkie"));
    std::error_code noLinks;
    std::filesystem::create_symlink(path("FT01.F85"), path("wszystkie/manifest.csv"), noLinks);
    if (noLinks)
        return;
    mPlatform.folderAnswers = {qpath("wszystkie")};
    click("saveAllModules");
    EXPECT_EQ(readFileBytes(path("FT01.F85")), results);
    EXPECT_FALSE(std::filesystem::exists(path("wszystkie/punkt-001")));
    ASSERT_EQ(mPlatform.boxes.size(), 3u);
    EXPECT_TRUE(mPlatform.boxes[2].text.contains(QString::fromUtf8("nadpisałby plik wyników")))
        << mPlatform.boxes[2].text.toStdString();
}

// Every export, whatever its format, refuses a file the window reads, by
// whatever name the answer reaches it, and writes nothing at all.
struct ExportCase {
    const char* name;
    const char* button;
    const char* what;
};

void PrintTo(const ExportCase& c, std::ostream* out) {
    *out << c.name;
}

class ViewerExport : public PointViewerTest, public testing::WithParamInterface<ExportCase> {};

TEST_P(ViewerExport, NeverTakesThePlaceOfWhatTheWindowReads) {
    open(2);
    const std::string results = readFileBytes(path("FT01.F85"));
    struct Target {
        std::string name;
        const char* overwritten;
    };
    std::vector<Target> targets{{"FT01.F85", "plik wyników"}, {"pusty.mod", "szablon"}};
    std::error_code noLink;
    std::filesystem::create_symlink(path("FT01.F85"), path("dowiazanie.csv"), noLink);
    if (!noLink)
        targets.push_back({"dowiazanie.csv", "plik wyników"});
    std::error_code noHardLink;
    std::filesystem::create_hard_link(path("pusty.mod"), path("drugi.png"), noHardLink);
    if (!noHardLink)
        targets.push_back({"drugi.png", "szablon"});

    for (const Target& target : targets) {
        mPlatform.exportAnswers = {qpath(target.name)};
        click(GetParam().button);
    }

    EXPECT_EQ(readFileBytes(path("FT01.F85")), results);
    EXPECT_EQ(readFileBytes(path("pusty.mod")), templateText(20));
    EXPECT_TRUE(noLink || std::filesystem::is_symlink(path("dowiazanie.csv")));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(path("")))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left.size(), 2u + !noLink + !noHardLink) << testing::PrintToString(left);
    ASSERT_EQ(mPlatform.boxes.size(), targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const FakePlatform::Box& box = mPlatform.boxes[i];
        EXPECT_EQ(box.kind, FakePlatform::Box::Error);
        EXPECT_TRUE(box.text.startsWith("Nie można zapisać pliku \"" + qpath(targets[i].name) +
                                        "\": " + GetParam().what + " nadpisałby " +
                                        targets[i].overwritten + " '"))
            << box.text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ViewerExport,
                         testing::Values(ExportCase{"Csv", "exportCsv", "plik CSV"},
                                         ExportCase{"Png", "exportPng", "plik PNG"},
                                         ExportCase{"Svg", "exportSvg", "plik SVG"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A point chosen after the file changed cannot be read: the list goes back
// to what the chart and the title show.
TEST_F(PointViewerTest, APointThatCannotBeReadLeavesTheListOnWhatIsShown) {
    open(1);
    std::vector<SampleRow> other = mSeries;
    other[1].push_back(7);
    writeFileBytes(path("FT01.F85"), resultsText(other));
    const auto chosenRows = [this] {
        std::vector<int> rows;
        for (const QModelIndex& row : list().selectionModel()->selectedRows())
            rows.push_back(row.row() + 1);
        std::sort(rows.begin(), rows.end());
        return rows;
    };

    list().selectRow(1);
    ASSERT_EQ(mPlatform.boxes.size(), 1u);
    EXPECT_TRUE(mPlatform.boxes[0].text.contains(QString::fromUtf8("zmienił się")))
        << mPlatform.boxes[0].text.toStdString();
    EXPECT_EQ(chosenRows(), std::vector<int>{1});
    EXPECT_EQ(mViewer->shownPoints(), std::vector<int>{1});
    EXPECT_EQ(mViewer->windowTitle(), QString::fromUtf8("Punkt nr 1 – FT01.F85"));

    auto* four = mViewer->findChild<QCheckBox*>("showAllPoints");
    four->click();
    ASSERT_EQ(mPlatform.boxes.size(), 2u);
    EXPECT_FALSE(four->isChecked());
    EXPECT_EQ(chosenRows(), std::vector<int>{1});
    EXPECT_EQ(mViewer->windowTitle(), QString::fromUtf8("Punkt nr 1 – FT01.F85"));
}

// A results file in a folder named in 8-bit letters of another system
// ("wyniki-ąę" in Windows-1250): the name is no UTF-8, and a dialog cannot
// show it, but the template beside the file is found and the modules go
// where the dialogs say.
TEST_F(PointViewerTest, AFolderNamedInAnotherCodePageStillGivesItsTemplate) {
    const std::string folder = path("wyniki-\xb9\xea");
    writeFileBytes(folder + "/FT01.F85", resultsText(mSeries));
    writeFileBytes(folder + "/pusty.mod", templateText(20));
    mViewer = new PointViewer(mPlatform, indexResultsFile(folder + "/FT01.F85"), 2, &mOwner);
    mPlatform.exportAnswers = {qpath("two.mod")};
    click("saveModule");
    mPlatform.folderAnswers = {qpath("wszystkie")};
    click("saveAllModules");
    for (const FakePlatform::Box& box : mPlatform.boxes)
        EXPECT_NE(box.kind, FakePlatform::Box::Error) << box.text.toStdString();
    convertResultFiles(folder + "/FT01.F85", folder + "/pusty.mod", path("k.mod"), {}, 2);
    EXPECT_EQ(readFileBytes(path("two.mod")), readFileBytes(path("k.mod")));
    EXPECT_EQ(readFileBytes(path("wszystkie/punkt-002/transit.mod")), readFileBytes(path("k.mod")));
}

// All points from a window whose file was replaced meanwhile: refused as
// the one-point save is, and the window offers to read the file again.
TEST_F(PointViewerTest, AllModulesOfAFileReplacedSinceItWasReadAreRefusedAndOfferedAgain) {
    open(1);
    const QPointer<PointViewer> old = mViewer;
    std::vector<SampleRow> more = mSeries;
    more.insert(more.end(), mSeries.begin(), mSeries.end());
    writeFileBytes(path("FT01.F85"), resultsText(more));
    mPlatform.folderAnswers = {qpath("wszystkie")};
    mPlatform.offerAnswers = {true};
    click("saveAllModules");
    EXPECT_FALSE(std::filesystem::exists(path("wszystkie/punkt-001")));
    ASSERT_EQ(mPlatform.boxes.size(), 1u);
    EXPECT_EQ(mPlatform.boxes[0].kind, FakePlatform::Box::Error);
    EXPECT_TRUE(
        mPlatform.boxes[0].text.contains(QString::fromUtf8("zmienił się, odkąd go odczytano")))
        << mPlatform.boxes[0].text.toStdString();
    EXPECT_EQ(mPlatform.offeredActions,
              std::vector<QString>{QString::fromUtf8("Wczytaj ponownie")});
    // The file read again, in a window of its own that lists every point
    // once its index, made meanwhile, has ended.
    QTRY_VERIFY(old.isNull());
    PointViewer* fresh = mOwner.findChild<PointViewer*>();
    ASSERT_NE(fresh, nullptr);
    mViewer = fresh;
    QTRY_COMPARE(fresh->findChild<QTableView*>("pointList")->model()->rowCount(),
                 static_cast<int>(more.size()));
}

TEST_F(PointViewerTest, AllModulesGoIntoTheChosenFolderWithTheirRecord) {
    open(1);
    mPlatform.folderAnswers = {std::nullopt, qpath("wszystkie")};
    click("saveAllModules");
    EXPECT_FALSE(std::filesystem::exists(path("wszystkie")));
    click("saveAllModules");
    for (int k : {1, 2, 4, 5}) {
        convertResultFiles(path("FT01.F85"), path("pusty.mod"), path("k.mod"), {}, k);
        EXPECT_EQ(readFileBytes(path("wszystkie/punkt-00" + std::to_string(k) + "/transit.mod")),
                  readFileBytes(path("k.mod")))
            << k;
    }
    EXPECT_FALSE(std::filesystem::exists(path("wszystkie/punkt-003")));
    EXPECT_NE(readFileBytes(path("wszystkie/manifest.csv")).find("\r\n5;"), std::string::npos);
    ASSERT_EQ(mPlatform.boxes.size(), 1u);
    EXPECT_TRUE(
        mPlatform.boxes[0].text.startsWith(QString::fromUtf8("Zapisano moduły 4 z 5 punktów")))
        << mPlatform.boxes[0].text.toStdString();
}

TEST_F(PointViewerTest, AnSvgHoldsEverySampleWhereItLiesNotWhereAScreenPixelIs) {
    open(1);
    mPlatform.exportAnswers = {qpath("punkt.svg")};
    click("exportSvg");
    std::vector<std::vector<QPointF>> paths = svgPaths(readFileBytes(path("punkt.svg")));
    ASSERT_FALSE(paths.empty());
    const std::vector<QPointF> line =
        *std::max_element(paths.begin(), paths.end(),
                          [](const auto& a, const auto& b) { return a.size() < b.size(); });
    // Sample n at x = n: 1500 samples on the whole axis, each the same
    // distance from the one before. Coordinates rounded to a pixel give
    // steps of 0 and 1 and fewer distinct places.
    ASSERT_EQ(line.size(), 1500u);
    const double step = (line.back().x() - line.front().x()) / 1499;
    EXPECT_GT(step, 0.2);
    EXPECT_LT(step, 0.9);
    std::set<double> places;
    for (std::size_t i = 1; i < line.size(); ++i) {
        EXPECT_NEAR(line[i].x() - line[i - 1].x(), step, 0.01) << i;
        places.insert(line[i].x());
    }
    EXPECT_EQ(places.size(), 1499u);
    // And the value, as finely: y follows the samples in proportion.
    const double scale = (line[99].y() - line[0].y()) / (mSeries[0][99] - mSeries[0][0]);
    for (std::size_t i : {200u, 700u, 1300u})
        EXPECT_NEAR(line[i].y() - line[0].y(), scale * (mSeries[0][i] - mSeries[0][0]), 0.02) << i;
}

TEST_F(PointViewerTest, TwentyPointsEachHaveALookAndAWholeNameInTheLegendAndTheExports) {
    std::vector<SampleRow> many;
    for (int k = 1; k <= 20; ++k)
        many.push_back(SampleRow(40, 100000 * k));
    writeFileBytes(path("FT01.F85"), resultsText(many));
    open(1);
    list().selectAll();
    ASSERT_EQ(pointSeries().size(), 20u);
    std::set<std::pair<QRgb, QList<qreal>>> looks;
    for (QLineSeries* series : pointSeries())
        looks.insert({series->pen().color().rgb(), series->pen().style() == Qt::SolidLine
                                                       ? QList<qreal>{}
                                                       : series->pen().dashPattern()});
    EXPECT_EQ(looks.size(), 20u);

    // The list marks each shown point with its line's look.
    for (int row = 0; row < 20; ++row) {
        const QImage mark =
            list().model()->index(row, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
        ASSERT_FALSE(mark.isNull()) << row;
        EXPECT_EQ(mark.pixelColor(2, mark.height() / 2).rgb(),
                  pointSeries()[static_cast<std::size_t>(row)]->pen().color().rgb())
            << row;
    }
    mViewer->showPoints({3});
    EXPECT_EQ(list()
                  .model()
                  ->index(3, 0)
                  .data(Qt::DecorationRole)
                  .value<QPixmap>()
                  .toImage()
                  .pixelColor(2, 6)
                  .alpha(),
              0);
    list().selectAll();

    // A low window: the legend takes a second column rather than cut a name
    // or run off the chart.
    mViewer->resize(mViewer->width(), 420);
    QTest::qWait(50);
    SeriesLegend& names = legend();
    ASSERT_TRUE(names.isVisible());
    ASSERT_EQ(names.entries().size(), 20u);
    const QRectF inScene = names.mapRectToScene(names.boundingRect());
    const QRectF plot = chart().mapRectToScene(chart().plotArea());
    EXPECT_GE(inScene.left(), plot.right() - 1);
    EXPECT_LE(inScene.right(), chart().size().width());
    EXPECT_LE(inScene.bottom(), plot.bottom() + 1);
    const QFontMetricsF metrics(QFont{});
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(names.entries()[i].name, QString("Punkt nr %1").arg(i + 1));
        EXPECT_EQ(names.entries()[i].pen, pointSeries()[i]->pen());
    }

    // The PNG: each entry's stroke in its line's colour.
    const QImage png = exportedPng();
    for (std::size_t i = 0; i < 20; ++i) {
        const QPoint at =
            view().mapFromScene(names.mapToScene(names.strokeStart(i) + QPointF(2, 0)));
        const QColor want = pointSeries()[i]->pen().color();
        int nearest = 1000;
        for (int dy = -1; dy <= 1; ++dy) {
            const QColor got = png.pixelColor(at.x(), at.y() + dy);
            nearest = std::min(nearest, std::abs(got.red() - want.red()) +
                                            std::abs(got.green() - want.green()) +
                                            std::abs(got.blue() - want.blue()));
        }
        EXPECT_LT(nearest, 60) << "entry " << i + 1;
    }
    // The SVG: every name whole, and the dashed pens dashed.
    mPlatform.exportAnswers = {qpath("wykres.svg")};
    click("exportSvg");
    const std::string svg = readFileBytes(path("wykres.svg"));
    for (int k = 1; k <= 20; ++k)
        EXPECT_NE(svg.find(">Punkt nr " + std::to_string(k) + "<"), std::string::npos) << k;
    EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);
}

TEST_F(PointViewerTest, TheListFitsItsWidestCellsAtTheFirstShowing) {
    // More rows than resizing to the contents looks at, the widest cells in
    // the last one.
    std::vector<SampleRow> many(1499, SampleRow{100001});
    SampleRow widest{-99999999};
    for (int n = 0; n < 1200; ++n)
        widest.push_back(9999999);
    many.push_back(widest);
    writeFileBytes(path("FT01.F85"), resultsText(many));
    open(1);
    QTest::qWait(20);
    const QAbstractItemModel& rows = *list().model();
    const int margin =
        list().style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list()) + 1;
    const QFontMetrics metrics(list().font());
    const char* const last[] = {"Punkt nr 1500", "1201", "-99999999", "9999999"};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(rows.data(rows.index(1499, column)).toString(), last[column]);
        EXPECT_GE(list().columnWidth(column), metrics.horizontalAdvance(last[column]) + 2 * margin)
            << column;
    }
    // The headers are cells too.
    const char* const titles[] = {"punkt", "próbki", "najniższa", "najwyższa"};
    for (int column = 0; column < 4; ++column) {
        const QString title = QString::fromUtf8(titles[column]);
        EXPECT_EQ(rows.headerData(column, Qt::Horizontal).toString(), title);
        EXPECT_GE(list().columnWidth(column), metrics.horizontalAdvance(title) + 2 * margin)
            << column;
    }
    EXPECT_EQ(rows.data(rows.index(1499, 2), Qt::TextAlignmentRole).toInt(),
              static_cast<int>(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_FALSE(list().wordWrap());
    // The splitter gives the list its columns' width: nothing to scroll
    // sideways.
    EXPECT_EQ(list().horizontalScrollBar()->maximum(), 0);
    int columns = 0;
    for (int column = 0; column < 4; ++column)
        columns += list().columnWidth(column);
    EXPECT_GE(list().viewport()->width(), columns);
}

TEST_F(PointViewerTest, AModuleSavedTellsItsSamplesInPolish) {
    writeFileBytes(path("FT01.F85"), resultsText({SampleRow(64, 123456)}));
    open(1);
    mPlatform.exportAnswers = {qpath("transit.mod")};
    click("saveModule");
    ASSERT_EQ(mPlatform.boxes.size(), 1u);
    EXPECT_TRUE(mPlatform.boxes[0].text.startsWith(
        QString::fromUtf8("Zapisano moduł punktu 1 (64 próbki) do pliku ")))
        << mPlatform.boxes[0].text.toStdString();
}

TEST_F(PointViewerTest, TheWheelZoomsAndPansTheSamplesAndTheValuesFollowThem) {
    open(1);
    const auto visibleExtremes = [this] {
        const double from = axis(Qt::Horizontal).min();
        const double to = axis(Qt::Horizontal).max();
        std::int32_t low = std::numeric_limits<std::int32_t>::max();
        std::int32_t high = std::numeric_limits<std::int32_t>::min();
        for (int n = static_cast<int>(std::ceil(from)); n <= static_cast<int>(std::floor(to));
             ++n) {
            low = std::min(low, mSeries[0][static_cast<std::size_t>(n - 1)]);
            high = std::max(high, mSeries[0][static_cast<std::size_t>(n - 1)]);
        }
        return std::pair{low, high};
    };
    const auto valuesFollow = [&](const char* what) {
        SCOPED_TRACE(what);
        const auto [low, high] = visibleExtremes();
        const double span = high - low;
        EXPECT_LT(axis(Qt::Vertical).min(), low);
        EXPECT_GT(axis(Qt::Vertical).max(), high);
        EXPECT_GT(axis(Qt::Vertical).min(), low - 0.2 * span);
        EXPECT_LT(axis(Qt::Vertical).max(), high + 0.2 * span);
    };
    // Ten steps in at the empty top right corner: the samples there, all of
    // the values they hold, and the view still on the data.
    const QPointF corner{1480, axis(Qt::Vertical).max() * 0.95};
    for (int i = 0; i < 10; ++i)
        turnWheel(corner, 120);
    const double width = axis(Qt::Horizontal).max() - axis(Qt::Horizontal).min();
    EXPECT_NEAR(width, 1499 / std::pow(1.25, 10), 1);
    EXPECT_LE(axis(Qt::Horizontal).max(), 1500);
    EXPECT_GT(axis(Qt::Horizontal).max(), 1400);
    valuesFollow("zoomed in");

    // Shift moves along the samples, a tenth of the view a step, and stops
    // at the first.
    const double before = axis(Qt::Horizontal).min();
    QTest::mouseMove(view().viewport(), viewPosition({axis(Qt::Horizontal).min() + width / 2, 0}));
    const int readBefore = readSample();
    ASSERT_GT(readBefore, 0);
    const QPoint centre = viewPosition({axis(Qt::Horizontal).min() + width / 2, 0});
    QWheelEvent shifted(centre, view().viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120),
                        Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view().viewport(), &shifted);
    EXPECT_NEAR(axis(Qt::Horizontal).min(), before - width / 10, 1e-6);
    EXPECT_NEAR(axis(Qt::Horizontal).max() - axis(Qt::Horizontal).min(), width, 1e-6);
    valuesFollow("moved");
    // The readout follows the view under the still mouse.
    EXPECT_NEAR(readSample(), readBefore - width / 10, 1.5);
    for (int i = 0; i < 100; ++i)
        QCoreApplication::sendEvent(view().viewport(), &shifted);
    EXPECT_EQ(axis(Qt::Horizontal).min(), 1);
    EXPECT_NEAR(axis(Qt::Horizontal).max() - axis(Qt::Horizontal).min(), width, 1e-6);

    // + and - from the keyboard, also while the list has the focus; out as
    // far as it goes is the whole series again.
    QTest::mouseMove(&list(), QPoint(5, 5));
    list().setFocus();
    const double wide = axis(Qt::Horizontal).max() - axis(Qt::Horizontal).min();
    QTest::keyClick(&list(), Qt::Key_Plus);
    EXPECT_NEAR(axis(Qt::Horizontal).max() - axis(Qt::Horizontal).min(), wide / 1.25, 1e-6);
    // "+" as most keyboards give it: Shift and the key of "=".
    QTest::keyClick(&list(), Qt::Key_Plus, Qt::ShiftModifier);
    EXPECT_NEAR(axis(Qt::Horizontal).max() - axis(Qt::Horizontal).min(), wide / 1.25 / 1.25, 1e-6);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&list(), Qt::Key_Minus);
    EXPECT_NEAR(axis(Qt::Horizontal).max() - axis(Qt::Horizontal).min(), wide * 1.25, 1e-6);
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(&list(), Qt::Key_Minus);
    EXPECT_EQ(axis(Qt::Horizontal).min(), 1);
    EXPECT_EQ(axis(Qt::Horizontal).max(), 1500);
    EXPECT_EQ(axis(Qt::Vertical).min(), viewBounds(shownOf({1})).values.min);
    EXPECT_EQ(axis(Qt::Vertical).max(), viewBounds(shownOf({1})).values.max);
    // In as far as it goes: a few samples, never none.
    for (int i = 0; i < 60; ++i)
        QTest::keyClick(&list(), Qt::Key_Plus);
    EXPECT_GE(axis(Qt::Horizontal).max() - axis(Qt::Horizontal).min(), 3.9);
}

TEST_F(PointViewerTest, APointWithoutAModuleSaysWhyBeforeAnyDialog) {
    // Line 1 "FFTSES", point 1 from line 2, point 2's marker on line 9 and
    // its first value on line 10.
    std::string text = "FFTSES\r\n" + kMarker + "\r\n" + sampleLine(700000, true) +
                       " \r\n \r\n \r\n \r\n \r\n" + kMarker + "\r\n" + valueLine("1600000.5") +
                       "\r\n" + sampleLine(5, false) + " \r\n \r\n \r\n \r\n \r\n";
    writeFileBytes(path("FT01.F85"), text);
    open(1);
    const QAbstractItemModel& rows = *list().model();
    EXPECT_EQ(rows.data(rows.index(0, 0), Qt::DecorationRole).typeId(), QMetaType::QPixmap);
    EXPECT_EQ(rows.data(rows.index(1, 0), Qt::DecorationRole).typeId(), QMetaType::QIcon);
    const QString why = QString::fromUtf8(
        "Z punktu nr 2 nie powstanie moduł: wartość '1600000.5' w wierszu 10 nie jest liczbą "
        "całkowitą");
    EXPECT_EQ(rows.data(rows.index(1, 1), Qt::ToolTipRole).toString(), why);
    mViewer->showPoints({2});
    EXPECT_TRUE(label("noteLabel").contains(why)) << label("noteLabel").toStdString();

    click("saveModule");
    EXPECT_TRUE(mPlatform.exportRequests.empty());
    ASSERT_EQ(mPlatform.boxes.size(), 1u);
    EXPECT_EQ(mPlatform.boxes[0].kind, FakePlatform::Box::Error);
    EXPECT_TRUE(mPlatform.boxes[0].text.startsWith(why)) << mPlatform.boxes[0].text.toStdString();
}

class ViewerWhileIndexing : public PointViewerTest {
protected:
    PointViewer& openOn(std::shared_ptr<const SharedIndex> index, int point) {
        mViewer = new PointViewer(mPlatform, std::move(index), point, &mOwner);
        mViewer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(mViewer));
        return *mViewer;
    }
    static bool waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 500 && !done(); ++i)
            QTest::qWait(10);
        return done();
    }
    bool enabled(const char* name) const {
        return mViewer->findChild<QPushButton*>(name)->isEnabled();
    }
    QLabel& indexNote() const { return *mViewer->findChild<QLabel*>("indexNote"); }
};

TEST_F(ViewerWhileIndexing, OpensFirstAndListsTheSeriesAsTheIndexSettlesThem) {
    const ResultsIndex whole = indexResultsFile(path("FT01.F85"));
    Gate started;
    Gate ends;
    // Two series final and a third open at 37 % of the file, then the rest
    // once the test says so.
    auto index = std::make_shared<const SharedIndex>(
        path("FT01.F85"), [&](const std::string&, const IndexProgress& progress) {
            started.pass();
            ResultsIndex soFar = whole;
            soFar.series.resize(3);
            progress(soFar, (whole.size * 37 + 99) / 100);
            ends.pass();
            return whole;
        });
    openOn(index, 2);
    // Nothing listed yet, and nothing chosen: the window is on show all the
    // same.
    EXPECT_EQ(list().model()->rowCount(), 0);
    EXPECT_TRUE(mViewer->shownPoints().empty());

    started.open();
    ASSERT_TRUE(waitFor([&] { return list().model()->rowCount() == 2; }));
    EXPECT_TRUE(indexNote().isVisible());
    EXPECT_EQ(indexNote().text(), QString::fromUtf8("Indeksowanie pliku wyników… 37 %"));
    // The point asked for is shown as soon as it is listed; a module and a
    // COMTRADE recording wait for the whole index.
    EXPECT_EQ(mViewer->shownPoints(), std::vector<int>{2});
    EXPECT_EQ(pointSeries().front()->count(), 300);
    EXPECT_FALSE(enabled("saveModule"));
    EXPECT_FALSE(enabled("saveAllModules"));
    EXPECT_FALSE(enabled("exportComtrade"));

    ends.open();
    ASSERT_TRUE(waitFor([&] { return list().model()->rowCount() == 5; }));
    ASSERT_TRUE(waitFor([&] { return !indexNote().isVisible(); }));
    EXPECT_EQ(mViewer->shownPoints(), std::vector<int>{2});
    EXPECT_TRUE(enabled("saveModule"));
    EXPECT_TRUE(enabled("saveAllModules"));
    EXPECT_TRUE(enabled("exportComtrade"));
    EXPECT_EQ(list().model()->data(list().model()->index(4, 1)).toString(), "10");
    EXPECT_TRUE(mPlatform.boxes.empty());
}

TEST_F(ViewerWhileIndexing, ClosedWhileIndexingStopsTheIndexAndJoinsIt) {
    std::atomic<bool> running = false;
    std::atomic<bool> stopped = false;
    auto index = std::make_shared<const SharedIndex>(
        path("FT01.F85"), [&](const std::string&, const IndexProgress& progress) {
            ResultsIndex soFar = indexResultsFile(path("FT01.F85"));
            soFar.series.resize(2);
            running = true;
            // The index's loop: on until it is told to stop.
            while (progress(soFar, soFar.size / 2))
                std::this_thread::yield();
            stopped = true;
            throw IndexStopped();
            return soFar;
        });
    const std::weak_ptr<const SharedIndex> held = index;
    openOn(std::move(index), 1);
    ASSERT_TRUE(waitFor([&] { return running && list().model()->rowCount() == 1; }));

    QPointer<PointViewer> viewer = mViewer;
    viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(viewer.isNull());
    // The viewer held the index alone: it went with it, its thread ended.
    EXPECT_TRUE(held.expired());
    EXPECT_TRUE(stopped);
    // Calls the index's thread queued before it ended go with the window.
    QCoreApplication::processEvents();
    EXPECT_TRUE(mPlatform.boxes.empty());
}

TEST_F(ViewerWhileIndexing, AFileChangedWhileItIsIndexedIsRefusedAndTheWindowCloses) {
    auto index = std::make_shared<const SharedIndex>(
        path("FT01.F85"), [&](const std::string& file, const IndexProgress& progress) {
            bool first = true;
            return indexResultsFile(file, {}, [&](const ResultsIndex& soFar, std::uint64_t done) {
                if (first)
                    writeFileBytes(path("FT01.F85"), resultsText({SampleRow{1, 2}}));
                first = false;
                return progress(soFar, done);
            });
        });
    // Shown, but not waited for: the window may go meanwhile.
    QPointer<PointViewer> viewer = new PointViewer(mPlatform, index, 1, &mOwner);
    viewer->show();
    ASSERT_TRUE(waitFor([&] { return viewer.isNull(); }));
    // A series listed before the change is refused too, when it is read;
    // the index's end closes the window.
    ASSERT_FALSE(mPlatform.boxes.empty());
    for (const FakePlatform::Box& box : mPlatform.boxes) {
        EXPECT_EQ(box.kind, FakePlatform::Box::Error);
        EXPECT_TRUE(box.text.contains(QString::fromUtf8("zmienił się"))) << box.text.toStdString();
    }
    EXPECT_TRUE(mPlatform.boxes.back().text.startsWith(
        fromCore("plik wyników '" + path("FT01.F85") + "' zmienił się w czasie odczytu")))
        << mPlatform.boxes.back().text.toStdString();
}

// Rows of a list of 10 with 4 columns chosen by ranges, as a selection
// holds them.
struct ChoiceCase {
    const char* name;
    // top, left, bottom, right
    std::vector<std::array<int, 4>> ranges;
    std::size_t most;
    std::size_t count;
    std::vector<int> first;
};

class ChosenRows : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ChosenRows, AreThoseTheModelWouldSay) {
    QStandardItemModel model(10, 4);
    QItemSelectionModel selection(&model);
    QItemSelection ranges;
    for (const auto& [top, left, bottom, right] : GetParam().ranges)
        ranges.append(QItemSelectionRange(model.index(top, left), model.index(bottom, right)));
    selection.select(ranges, QItemSelectionModel::Select);
    const RowChoice choice = chosenRows(ranges, 4, GetParam().most,
                                        [&](int row) { return selection.isRowSelected(row); });
    EXPECT_EQ(choice.count, GetParam().count);
    EXPECT_EQ(choice.first, GetParam().first);
    // What the model's own, slow count gives.
    EXPECT_EQ(choice.count, static_cast<std::size_t>(selection.selectedRows().size()));
}

INSTANTIATE_TEST_SUITE_P(
    Selections, ChosenRows,
    testing::Values(
        ChoiceCase{"Nothing", {}, 3, 0, {}},
        ChoiceCase{"EveryRowFirstThree", {{0, 0, 9, 3}}, 3, 10, {0, 1, 2}},
        ChoiceCase{"RangesOutOfOrder", {{7, 0, 8, 3}, {2, 0, 2, 3}}, 5, 3, {2, 7, 8}},
        ChoiceCase{"OverlappingRanges",
                   {{1, 0, 5, 3}, {3, 0, 7, 3}, {2, 0, 4, 3}},
                   10,
                   7,
                   {1, 2, 3, 4, 5, 6, 7}},
        ChoiceCase{"SomeColumnsOnlyAreNoRow", {{0, 0, 4, 1}, {6, 0, 6, 3}}, 10, 1, {6}},
        ChoiceCase{
            "ColumnsThatMakeWholeRowsTogether", {{0, 0, 2, 1}, {1, 2, 3, 3}}, 10, 2, {1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
