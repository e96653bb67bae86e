#include "results/viewer/pointviewer.h"

#include "common/ui/corebytes.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/resultstext.h"
#include "tests/support/scratchfolder.h"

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
#include <QTableView>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string rightAligned(const std::string& text, std::size_t width) {
    return std::string(width - std::min(width, text.size()), ' ') + text;
}

// A results line that holds `value`: the whole field for a first sample,
// the part before "." for a later one.
std::string sampleLine(std::int32_t value, bool first) {
    const std::string field = first ? rightAligned(std::to_string(value), 9)
                                    : (rightAligned(std::to_string(value), 7) + ".5").substr(0, 9);
    return valueLine(field) + "\r\n";
}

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

std::string resultsText(const std::vector<SampleRow>& series) {
    std::string text = "FFTSES\r\n";
    for (const SampleRow& row : series) {
        text += kMarker + "\r\n";
        for (std::size_t n = 0; n < row.size(); ++n)
            text += sampleLine(row[n], n == 0);
        text += " \r\n \r\n \r\n \r\n \r\n";
    }
    return text;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class PointViewerTest : public ScratchFolderTest {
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
    QString qpath(const std::string& name) const { return fromCore(path(name)); }
    QChartView& view() const { return *mViewer->findChild<QChartView*>("chartView"); }
    QChart& chart() const { return *view().chart(); }
    QTableView& list() const { return *mViewer->findChild<QTableView*>("pointList"); }
    QValueAxis& axis(Qt::Orientation orientation) const {
        return *qobject_cast<QValueAxis*>(chart().axes(orientation).front());
    }
    QString label(const char* name) const { return mViewer->findChild<QLabel*>(name)->text(); }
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
    EXPECT_FALSE(chart().legend()->isVisible());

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
    EXPECT_TRUE(chart().legend()->isVisible());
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
            .startsWith(QString::fromUtf8("zaznaczono %1 punktów").arg(kMostShownTogether + 4)));
}

TEST_F(PointViewerTest, TheMouseReadsValuesZoomsAndStaysOnTheData) {
    open(1);
    const double fullMin = axis(Qt::Horizontal).min();
    const double fullMax = axis(Qt::Horizontal).max();

    QTest::mouseMove(view().viewport(), viewPosition({1200, 0}));
    EXPECT_EQ(label("cursorLabel"),
              QString::fromUtf8("próbka 1200: ") + QString::number(mSeries[0][1199]));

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
    EXPECT_LT(axis(Qt::Vertical).max() - axis(Qt::Vertical).min(), 1000);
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
    for (std::size_t at = svg.find(" d=\""); at != std::string::npos;
         at = svg.find(" d=\"", at + 1)) {
        const std::size_t end = svg.find('"', at + 4);
        std::string d = svg.substr(at + 4, end - at - 4);
        std::replace_if(
            d.begin(), d.end(),
            [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == ','; }, ' ');
        std::istringstream numbers(d);
        for (double x = 0, y = 0; numbers >> x >> y; ++points) {
            EXPECT_GE(x, 0);
            EXPECT_LE(x, width);
            EXPECT_GE(y, 0);
            EXPECT_LE(y, height);
        }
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

#ifndef _WIN32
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
#endif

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

} // namespace
