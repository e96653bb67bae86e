/*
 * Drives a real viewer window over a small sample table and reads the result back from its chart,
 * labels and axes. `open` has to run first in each test, since the fixture's helpers reach the
 * widgets through the viewer it creates. Mouse, wheel and key events go to the chart view, with
 * positions worked out from chart values. Exports take their file names from answers queued in the
 * fake platform, which also records the requests and error boxes.
 */
#include "results/pointviewer.h"

#include "common/ui/corebytes.h"
#include "tests/support/fakeplatform.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Point 1 runs past the module's 512 samples; point 2 stays within them;
// point 3 holds nothing.
SampleTable someSamples() {
    SampleTable samples;
    // A sine wave of about 251 samples a period, so the row swings both ways to nearly 3000000 and
    // has values on both sides of zero.
    for (int n = 1; n <= kMaxSamples; ++n)
        samples[0].push_back(static_cast<std::int32_t>(3000000 * std::sin(n / 40.0)));
    for (int n = 1; n <= 300; ++n)
        samples[1].push_back(-1000 * n);
    // Index 3 is point 4. Index 2 is left alone, which keeps point 3 empty.
    samples[3] = {5, 6, 7, 8, 9};
    return samples;
}

class PointViewerTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(mDir.isValid()); }

    // The results path serves for its name and folder; no file is created there. Waiting until the
    // window is exposed matters because mouse positions depend on a chart that has been laid out.
    // The check is an `EXPECT`, as GoogleTest's `ASSERT` macros cannot be used in a function that
    // returns a value.
    PointViewer& open(int point) {
        const std::string results = toCore(mDir.filePath("FT01.F85"));
        mViewer = new PointViewer(mPlatform, mSamples, point, results, &mOwner);
        mViewer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(mViewer));
        return *mViewer;
    }
    QChartView& view() const { return *mViewer->findChild<QChartView*>("chartView"); }
    QChart& chart() const { return *view().chart(); }
    QValueAxis& axis(Qt::Orientation orientation) const {
        return *qobject_cast<QValueAxis*>(chart().axes(orientation).front());
    }
    QString label(const char* name) const { return mViewer->findChild<QLabel*>(name)->text(); }
    // Finds the label whether it is visible or hidden, so tests ask `isVisible()` separately. Null
    // means the chart has no such item.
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
    // Where a value of the chart lies in the view's viewport.
    QPoint viewPosition(QPointF value) const {
        // Goes from value to chart, to scene, to viewport. The answer holds for the axes as they
        // are now, so it must be worked out again after a zoom, and it is rounded to whole pixels.
        return view().mapFromScene(chart().mapToScene(chart().mapToPosition(value)));
    }
    QByteArray readFile(const QString& name) const {
        QFile file(mDir.filePath(name));
        // A file that cannot be opened gives a text of its own, so it is not mistaken for an empty
        // one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    QTemporaryDir mDir;
    FakePlatform mPlatform;
    SampleTable mSamples = someSamples();
    // Parent of the viewer, which Qt deletes with it. Being declared after `mPlatform` and
    // `mSamples`, it is destroyed before them, so the viewer goes before the things it was given.
    QWidget mOwner;
    PointViewer* mViewer = nullptr;
};

TEST_F(PointViewerTest, ShowsTheWholeSeriesWithTheModulesCut) {
    open(1);
    EXPECT_EQ(mViewer->windowTitle(), QString::fromUtf8("Punkt nr 1 – FT01.F85"));
    EXPECT_EQ(mViewer->parentWidget(), &mOwner);
    EXPECT_TRUE(mViewer->isWindow());

    const std::vector<QLineSeries*> series = pointSeries();
    ASSERT_EQ(series.size(), 1u);
    ASSERT_EQ(series[0]->count(), kMaxSamples);
    // Samples are numbered from 1 on the axis, so index 0 is drawn at x = 1 and index 1000 at x =
    // 1001.
    EXPECT_EQ(series[0]->at(0), QPointF(1, mSamples[0][0]));
    EXPECT_EQ(series[0]->at(1000), QPointF(1001, mSamples[0][1000]));
    EXPECT_FALSE(chart().legend()->isVisible());

    const ViewBounds bounds = viewBounds(mSamples, {1});
    EXPECT_EQ(axis(Qt::Horizontal).min(), bounds.samples.min);
    EXPECT_EQ(axis(Qt::Horizontal).max(), bounds.samples.max);
    EXPECT_EQ(axis(Qt::Vertical).min(), bounds.values.min);
    EXPECT_EQ(axis(Qt::Vertical).max(), bounds.values.max);

    ASSERT_NE(cutLabel(), nullptr);
    EXPECT_TRUE(cutLabel()->isVisible());
    EXPECT_EQ(cutLabel()->text().toStdString(), moduleCutLabel({1}));
    EXPECT_TRUE(label("noteLabel")
                    .contains(QString::fromUtf8("moduł przyjmuje 512 z 1001 próbek punktu 1")))
        << label("noteLabel").toStdString();
}

TEST_F(PointViewerTest, APointWithinTheModulesArrayHasNoCut) {
    open(2);
    EXPECT_EQ(mViewer->windowTitle(), QString::fromUtf8("Punkt nr 2 – FT01.F85"));
    ASSERT_EQ(pointSeries().size(), 1u);
    EXPECT_EQ(pointSeries()[0]->count(), 300);
    // Without a cut the label is hidden but still there, so it can be asked directly.
    EXPECT_FALSE(cutLabel()->isVisible());
    EXPECT_FALSE(label("noteLabel").contains(QString::fromUtf8("moduł")));
}

TEST_F(PointViewerTest, TheCheckBoxShowsAllFourWithALegend) {
    open(2);
    auto* all = mViewer->findChild<QCheckBox*>("showAllPoints");
    all->setChecked(true);

    const std::vector<QLineSeries*> series = pointSeries();
    ASSERT_EQ(series.size(), 4u);
    // The empty point 3 counts too: it keeps its named series, with no points in it.
    for (int point = 1; point <= 4; ++point) {
        EXPECT_EQ(series[static_cast<std::size_t>(point - 1)]->name(),
                  QString("Punkt nr %1").arg(point));
        EXPECT_EQ(series[static_cast<std::size_t>(point - 1)]->count(),
                  static_cast<int>(mSamples[static_cast<std::size_t>(point - 1)].size()));
    }
    EXPECT_TRUE(chart().legend()->isVisible());
    // Lets pending layout work finish before the legend's markers are counted.
    QCoreApplication::processEvents();
    int markersShown = 0;
    for (QLegendMarker* marker : chart().legend()->markers())
        markersShown += marker->isVisible() ? 1 : 0;
    // The zero line and the mark are series as well, but must not show up in the legend.
    EXPECT_EQ(markersShown, 4);
    // Point 1 is among them, and it runs past sample 512.
    EXPECT_TRUE(cutLabel()->isVisible());
    EXPECT_EQ(axis(Qt::Horizontal).max(), 1001);

    all->setChecked(false);
    // Clearing the box returns to the point the viewer was opened for, not to point 1.
    ASSERT_EQ(pointSeries().size(), 1u);
    EXPECT_EQ(pointSeries()[0]->name(), "Punkt nr 2");
    EXPECT_FALSE(chart().legend()->isVisible());
}

TEST_F(PointViewerTest, TheMouseReadsValuesZoomsAndResets) {
    open(1);
    const double fullMin = axis(Qt::Horizontal).min();
    const double fullMax = axis(Qt::Horizontal).max();

    QTest::mouseMove(view().viewport(), viewPosition({10, 0}));
    // The text follows the horizontal position: the mouse is at value 0, yet the value of sample
    // 10 is shown, which is index 9.
    EXPECT_EQ(label("cursorLabel"),
              QString::fromUtf8("próbka 10: ") + QString::number(mSamples[0][9]));

    // The wheel zooms in about the point under the mouse.
    const auto turnWheel = [this] {
        // Worked out at each turn, because the last one moved the axes. An angle of 600 is five
        // notches of a common wheel at 120 each.
        const QPoint centre = viewPosition({500, 0});
        QWheelEvent wheel(centre, view().viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 600),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view().viewport(), &wheel);
    };
    turnWheel();
    EXPECT_GT(axis(Qt::Horizontal).min(), fullMin);
    EXPECT_LT(axis(Qt::Horizontal).max(), fullMax);
    EXPECT_NEAR((axis(Qt::Horizontal).min() + axis(Qt::Horizontal).max()) / 2, 500, 50);
    // The whole row of 1001 samples has ticks 100 apart, so the interval has to shrink along with
    // the range.
    EXPECT_LT(axis(Qt::Horizontal).tickInterval(), 100);

    // Home shows everything again.
    view().setFocus();
    QTest::keyClick(&view(), Qt::Key_Home);
    EXPECT_EQ(axis(Qt::Horizontal).min(), fullMin);
    EXPECT_EQ(axis(Qt::Horizontal).max(), fullMax);

    // A rubber band from sample 100 to 200, then a double-click.
    const QPoint from = viewPosition({100, axis(Qt::Vertical).max() - 1});
    // One unit inside the top and bottom of the value axis, so the band stays within the plot.
    // Both ends are worked out before the press, while the axes still show everything.
    const QPoint to = viewPosition({200, axis(Qt::Vertical).min() + 1});
    QTest::mousePress(view().viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(view().viewport(), to);
    QTest::mouseRelease(view().viewport(), Qt::LeftButton, Qt::NoModifier, to);
    // A pixel covers more than one sample's worth of rounding at times, hence the allowance of 2.
    EXPECT_NEAR(axis(Qt::Horizontal).min(), 100, 2);
    EXPECT_NEAR(axis(Qt::Horizontal).max(), 200, 2);
    // The mark after sample 512 is out of sight now.
    EXPECT_FALSE(cutLabel()->isVisible());

    QTest::mouseDClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, viewPosition({150, 0}));
    EXPECT_EQ(axis(Qt::Horizontal).min(), fullMin);
    EXPECT_EQ(axis(Qt::Horizontal).max(), fullMax);
    EXPECT_TRUE(cutLabel()->isVisible());

    // From deep inside back to everything: the ticks must not run into the
    // hundreds of thousands on the way.
    for (int i = 0; i < 10; ++i)
        turnWheel();
    // Shows that the zoom really went deep: the full value range is some six million. A tick
    // interval fit for under 1000, kept while the axis widens to that, would ask for tens of
    // thousands of ticks.
    EXPECT_LT(axis(Qt::Vertical).max() - axis(Qt::Vertical).min(), 1000);
    mViewer->findChild<QPushButton*>("wholeSeries")->click();
    EXPECT_EQ(axis(Qt::Vertical).min(), viewBounds(mSamples, {1}).values.min);
    EXPECT_EQ(axis(Qt::Vertical).max(), viewBounds(mSamples, {1}).values.max);
}

TEST_F(PointViewerTest, ExportsWriteWhatIsShownAndLeaveTheWorkingDirectory) {
    const QString startDir = QDir::currentPath();
    open(4);
    mViewer->findChild<QCheckBox*>("showAllPoints")->setChecked(true);
    const auto click = [this](const char* name) {
        mViewer->findChild<QPushButton*>(name)->click();
    };

    // One answer for each click below, in the same order: three good paths, a cancelled dialog,
    // and a path in a folder that does not exist.
    mPlatform.exportAnswers = {mDir.filePath("wykres.csv"), mDir.filePath("wykres.png"),
                               mDir.filePath("wykres.svg"), std::nullopt,
                               mDir.filePath("brak/wykres.csv")};
    click("exportCsv");
    click("exportPng");
    click("exportSvg");
    click("exportCsv");
    click("exportCsv");

    EXPECT_EQ(readFile("wykres.csv").toStdString(), seriesCsv(mSamples, {1, 2, 3, 4}));
    // The opening bytes of the PNG signature, which show that a real image was written and not
    // just a file with that name.
    EXPECT_TRUE(readFile("wykres.png").startsWith("\x89PNG\r\n"));
    const QByteArray svg = readFile("wykres.svg");
    EXPECT_TRUE(svg.contains("<svg")) << svg.left(200).toStdString();
    EXPECT_TRUE(svg.contains("FT01.F85"));
    EXPECT_EQ(QDir::currentPath(), startDir);

    ASSERT_EQ(mPlatform.exportRequests.size(), 5u);
    // The suggested name joins the results file's base name with the range of points on show, in
    // the folder of the results.
    EXPECT_EQ(mPlatform.exportRequests[0].suggestedPath, mDir.filePath("FT01_punkty_1-4.csv"));
    EXPECT_EQ(mPlatform.exportRequests[0].suffix, "csv");
    EXPECT_EQ(mPlatform.exportRequests[1].suffix, "png");
    EXPECT_EQ(mPlatform.exportRequests[2].suffix, "svg");

    // A cancelled dialog writes nothing; a folder that is not there fails
    // in the error box.
    ASSERT_EQ(mPlatform.boxes.size(), 1u);
    EXPECT_TRUE(mPlatform.boxes[0].text.startsWith("Cannot create file \"" +
                                                   mDir.filePath("brak/wykres.csv") + "\""))
        << mPlatform.boxes[0].text.toStdString();
    // The CSV, PNG and SVG. Neither the cancelled nor the failed export leaves a file behind.
    EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files).size(), 3);
}

} // namespace
