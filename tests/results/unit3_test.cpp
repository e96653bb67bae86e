/*
 * Drives the results window through its whole run on a fake platform. A test puts the template,
 * the results file or both into a scratch folder, queues the file the open dialog will answer
 * with, and shows the window, whose first paint leads to the dialog and the conversion. The
 * outcome is then read from outside: the bytes of transit.mod, the message boxes, the pixels of
 * the charts, the viewers opened by double-clicks and the index they share. Files and answers must
 * be in place before the window is shown, as the dialog comes up only once.
 */
#include "results/unit3.h"

#include "common/ui/wizard.h"
#include "results/sharedindex.h"
#include "results/viewer/pointviewer.h"
#include "tests/support/child.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/qtscratchfolder.h"
#include "tests/support/resultstext.h"

#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

const QColor kRed(255, 0, 0);
const QColor kSilver(192, 192, 192);
const QColor kButtonFace(0, 128, 128);

// Two points whose traces run through the chosen pixels below.
std::string twoPointResults() {
    // Point 1 gets five values, point 2 two. Chart 1's trace starts at x = 50 with sample n at 50
    // + n, and a value v lies at y = 130 + v / 50000, so 2500000 lands at 180 and -5000000 at 30.
    std::string text = kMarker + "\r\n";
    for (const char* field : {"        0", " 2500000.0", "-5000000.0", " 1000000.0", "  600000.0"})
        text += valueLine(field) + "\r\n";
    text += " END\r\n\r\n TIME\r\n ----\r\n ----\r\n";
    text += kMarker + "\r\n" + valueLine("  -100000") + "\r\n" + valueLine("  200000.0") + "\r\n";
    return text;
}

class Form3Test : public QtScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        // A cancelled dialog leaves the working directory where it was.
        enterFolder();
        mForm = std::make_unique<TForm3>(mWizard);
        mWizard.Form3 = mForm.get();
    }
    void TearDown() override {
        // The form is destroyed while the wizard and the platform still exist, ahead of the base
        // class's own teardown.
        mForm.reset();
        ScratchFolderTest::TearDown();
    }

    QPlainTextEdit& memo(const char* name) const { return child<QPlainTextEdit>(*mForm, name); }

    // Polls for about five seconds at most, 500 waits of 10 ms, with events handled in between.
    // The condition is asked once more at the end, so one met during the last wait counts.
    static bool waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 500 && !done(); ++i)
            QTest::qWait(10);
        return done();
    }
    // Shows the window and lets the conversion queued by its first paint run.
    void showAndConvert() {
        mForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mForm.get()));
        // The dialog comes up some time after the paint, so its count is awaited; with no answer
        // queued it counts as cancelled.
        ASSERT_TRUE(waitFor([this] { return mPlatform.openDialogsShown > 0; }));
        QCoreApplication::processEvents();
    }
    std::vector<FakePlatform::Box> errors() const {
        return mPlatform.boxesOf(FakePlatform::Box::Error);
    }

    // The platform comes before the wizard built on it, and the form last, so that destruction
    // runs the other way round.
    FakePlatform mPlatform;
    Wizard mWizard{mPlatform};
    std::unique_ptr<TForm3> mForm;
};

TEST_F(Form3Test, OnlyTheFirstPaintOpensTheDialog) {
    EXPECT_EQ(memo("Memo1").toPlainText(), "Memo1");
    EXPECT_EQ(memo("Memo2").toPlainText(), "Memo2");
    EXPECT_EQ(mForm->paintCount(), 0);

    showAndConvert();
    const int paintsBefore = mForm->paintCount();
    EXPECT_GE(paintsBefore, 1);
    // Further paints and a second showing must not ask again; the 50 ms wait gives a wrongly
    // queued dialog time to appear.
    mForm->repaint();
    mForm->hide();
    mForm->show();
    QTest::qWait(50);
    mForm->repaint();

    EXPECT_GT(mForm->paintCount(), paintsBefore);
    EXPECT_EQ(mPlatform.openDialogsShown, 1);
    EXPECT_TRUE(memo("Memo1").isHidden());
    EXPECT_TRUE(memo("Memo2").isHidden());
    EXPECT_TRUE(memo("Memo1").toPlainText().isEmpty());
    EXPECT_TRUE(memo("Memo2").toPlainText().isEmpty());
}

TEST_F(Form3Test, CancelWritesNothingAndDrawsNothing) {
    writeFileBytes(path("pusty.mod"), templateText(19));
    writeFileBytes(path("transit.mod"), "earlier module\r\n");
    showAndConvert();

    EXPECT_EQ(readFileBytes(path("transit.mod")), "earlier module\r\n");
    EXPECT_TRUE(mPlatform.boxes.empty());
    EXPECT_FALSE(mForm->hasCharts());
}

// No pusty.mod is written here. Only the start and the closing full stop of the message are
// compared, which leaves the reason between them open.
TEST_F(Form3Test, AMissingTemplateIsShownAndWritesNothing) {
    writeFileBytes(path("FT01.F85"), twoPointResults());
    mPlatform.openAnswers.push_back(qpath("FT01.F85"));
    showAndConvert();

    ASSERT_EQ(errors().size(), 1u);
    EXPECT_TRUE(errors()[0].text.startsWith("Cannot open file \"" + qpath("pusty.mod") + "\". "))
        << errors()[0].text.toStdString();
    EXPECT_TRUE(errors()[0].text.endsWith("."));
    EXPECT_FALSE(QFile::exists(qpath("transit.mod")));
    EXPECT_FALSE(mForm->hasCharts());
}

// The module is saved as transit.mod beside the chosen file: a results file
// of that name would be replaced by its own module.
TEST_F(Form3Test, AResultsFileNamedAsTheModuleIsRefusedAndKept) {
    writeFileBytes(path("pusty.mod"), templateText(19));
    writeFileBytes(path("transit.mod"), twoPointResults());
    mPlatform.openAnswers.push_back(qpath("transit.mod"));
    showAndConvert();

    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].text, "Nie można zapisać pliku \"" + qpath("transit.mod") +
                                    "\": moduł nadpisałby plik wyników '" + qpath("transit.mod") +
                                    "'; niczego nie zapisano.");
    EXPECT_EQ(readFileBytes(path("transit.mod")), twoPointResults());
    EXPECT_FALSE(mForm->hasCharts());
}

TEST_F(Form3Test, AFileWithoutSeriesIsShownAndDalejStillLeadsOn) {
    writeFileBytes(path("pusty.mod"), templateText(19));
    writeFileBytes(path("FT01.F85"), "no series here\r\n");
    mPlatform.openAnswers.push_back(qpath("FT01.F85"));
    showAndConvert();

    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].text, "W pliku wyników nie znaleziono serii wartości punktu.");
    EXPECT_FALSE(QFile::exists(qpath("transit.mod")));

    // Takes the place of the next step. The wizard is given only its address, so it must outlive
    // the click.
    StepWindow next(mWizard);
    mWizard.Form4 = &next;
    bool handedOver = false;
    // Under a running main loop, as in the program: closing the next window
    // ends every loop, and the main loop's end clears Qt's quit request,
    // which would otherwise end every later modal loop at once.
    QTimer::singleShot(0, mForm.get(), [&] {
        // Queued before the click, since the click does not return until the next window closes:
        // this runs inside that window's modal loop, where the hand-over can be seen.
        QTimer::singleShot(0, &next, [&] {
            handedOver = next.isVisible() && next.isInModalLoop() && !mForm->isVisible();
            next.close();
        });
        runStep([&] { child<QPushButton>(*mForm, "Button1").click(); });
    });
    QCoreApplication::exec();
    EXPECT_TRUE(handedOver);
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(Form3Test, ChartsAreDrawnAfterAConversionAndAfterEveryRepaint) {
    writeFileBytes(path("pusty.mod"), templateText(19));
    writeFileBytes(path("FT01.F85"), twoPointResults());
    mPlatform.openAnswers.push_back(qpath("FT01.F85"));
    QPalette palette = mForm->palette();
    // A button colour of its own lets the check tell the strip behind a chart's title from the
    // window's background.
    palette.setColor(QPalette::Button, kButtonFace);
    mForm->setPalette(palette);
    showAndConvert();
    ASSERT_TRUE(mPlatform.boxes.empty()) << mPlatform.boxes[0].text.toStdString();
    // The five samples follow the template's 19 lines, each cut to its first nine characters: "
    // 2500000.0" becomes " 2500000.". Leading spaces count, so the values line up.
    EXPECT_EQ(readFileBytes(path("transit.mod")), templateText(19) +
                                                      "W[1]:=        0\r\nW[2]:= 2500000.\r\n"
                                                      "W[3]:=-5000000.\r\nW[4]:= 1000000.\r\n"
                                                      "W[5]:=  600000.\r\n");

    const QColor background = mForm->palette().color(QPalette::Window);
    // Run on both grabs, so the first drawing and the one after a hide are held to the same
    // pixels.
    const auto check = [&](const QImage& image) {
        const auto at = [&](int x, int y) { return image.pixelColor(x, y); };
        // Frame 1 covers (40, 30) .. (239, 179).
        for (const QPoint corner :
             {QPoint(40, 30), QPoint(239, 30), QPoint(40, 179), QPoint(239, 179)})
            EXPECT_EQ(at(corner.x(), corner.y()), QColor(Qt::black))
                << corner.x() << "," << corner.y();
        for (const QPoint outside :
             {QPoint(39, 29), QPoint(240, 29), QPoint(39, 180), QPoint(240, 180)})
            EXPECT_EQ(at(outside.x(), outside.y()), background)
                << outside.x() << "," << outside.y();
        EXPECT_EQ(at(60, 60), kSilver);
        EXPECT_EQ(at(45, 35), QColor(Qt::white));
        // Above the glyphs of "Punkt nr 1".
        EXPECT_EQ(at(40, 15), kButtonFace);
        // Chart 1: from (50, 130) through every vertex but the last; the
        // one at (52, 180) lies below the frame, which the trace keeps to.
        for (const QPoint vertex :
             {QPoint(50, 130), QPoint(51, 130), QPoint(52, 179), QPoint(53, 30), QPoint(54, 150)})
            EXPECT_EQ(at(vertex.x(), vertex.y()), kRed) << vertex.x() << "," << vertex.y();
        // Sample 2 puts its vertex at 130 + 50 = 180, one row below the frame's last row, 179; the
        // trace is clipped there and the background stays.
        EXPECT_EQ(at(52, 180), background);
        // The last sample's vertex, at 130 + 600000 / 50000 = 142, is not painted.
        EXPECT_NE(at(55, 142), kRed);
        // Chart 2: its own point.
        EXPECT_EQ(at(280, 130), kRed);
        // -100000 moves the trace up by 2, to 128; the last vertex, at 134, is again left
        // unpainted.
        EXPECT_EQ(at(281, 128), kRed);
        EXPECT_NE(at(282, 134), kRed);
        // Charts 3 and 4 stay empty.
        EXPECT_EQ(at(50, 310), kSilver);
    };

    check(mForm->grab().toImage());

    // Covered and uncovered: the next paint draws the charts again.
    mForm->hide();
    mForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mForm.get()));
    mForm->repaint();
    check(mForm->grab().toImage());
    EXPECT_EQ(mPlatform.openDialogsShown, 1);
}

TEST_F(Form3Test, ADoubleClickOnAChartOpensItsViewerAndChangesNoPixel) {
    writeFileBytes(path("pusty.mod"), templateText(19));
    writeFileBytes(path("FT01.F85"), twoPointResults());
    mPlatform.openAnswers.push_back(qpath("FT01.F85"));
    showAndConvert();
    ASSERT_TRUE(mPlatform.boxes.empty()) << mPlatform.boxes[0].text.toStdString();
    const QImage before = mForm->grab().toImage();
    const auto doubleClick = [this](QPoint at) {
        QTest::mouseDClick(mForm.get(), Qt::LeftButton, Qt::NoModifier, at);
    };

    // Between the frames: nothing opens.
    doubleClick({255, 100});
    EXPECT_TRUE(mForm->findChildren<PointViewer*>().isEmpty());

    // Chart 2, twice: one viewer, of point 2.
    doubleClick({300, 100});
    // Another spot in the same frame: the open viewer serves again, and no second one is made.
    doubleClick({460, 170});
    const QList<PointViewer*> viewers = mForm->findChildren<PointViewer*>();
    ASSERT_EQ(viewers.size(), 1);
    QPointer<PointViewer> viewer = viewers.front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    // The viewer opens at once and shows its point once the index, made on
    // a thread of its own, lists it.
    ASSERT_TRUE(waitFor([&] { return viewer->shownPoints() == std::vector<int>{2}; }));
    EXPECT_TRUE(viewer->isWindow());
    EXPECT_EQ(viewer->windowTitle(), QString::fromUtf8("Punkt nr 2 – FT01.F85"));
    int pointSeries = 0;
    for (QAbstractSeries* series : child<QChartView>(*viewer, "chartView").chart()->series())
        if (series->name() == "Punkt nr 2") {
            // The chart also holds series that are no point, such as the zero line, so the point's
            // own is picked by name.
            ++pointSeries;
            EXPECT_EQ(qobject_cast<QLineSeries*>(series)->count(), 2);
        }
    EXPECT_EQ(pointSeries, 1);

    mForm->repaint();
    EXPECT_EQ(mForm->grab().toImage(), before);

    // "Dalej" hides the window, and its viewers go with it.
    mForm->hide();
    // Deferred deletion waits for an event loop, and none is running here, so the pending
    // deletions are carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viewer.isNull());
}

TEST_F(Form3Test, EveryViewerOfTheFileIsHandedTheOneIndexMadeAfterTheModule) {
    writeFileBytes(path("pusty.mod"), templateText(19));
    writeFileBytes(path("FT01.F85"), twoPointResults());
    mPlatform.openAnswers.push_back(qpath("FT01.F85"));
    showAndConvert();
    ASSERT_TRUE(mPlatform.boxes.empty()) << mPlatform.boxes[0].text.toStdString();
    // Started once the module is written, before any double-click.
    const std::shared_ptr<const SharedIndex> index = mForm->resultsIndex();
    ASSERT_NE(index, nullptr);

    QTest::mouseDClick(mForm.get(), Qt::LeftButton, Qt::NoModifier, {100, 100});
    QTest::mouseDClick(mForm.get(), Qt::LeftButton, Qt::NoModifier, {300, 100});
    const QList<PointViewer*> viewers = mForm->findChildren<PointViewer*>();
    ASSERT_EQ(viewers.size(), 2);
    for (PointViewer* viewer : viewers)
        EXPECT_EQ(&viewer->sharedIndex(), index.get());

    // Another run's file under the same name: the next viewer gets an index
    // of the file as it is now, the open ones keep theirs.
    ASSERT_TRUE(index->finished().complete);
    writeFileBytes(path("FT01.F85"), twoPointResults() + twoPointResults());
    // Picks the viewer of point 1 whatever the order of the list. It must be gone before the next
    // double-click, which would otherwise bring back the open viewer with its old index.
    QPointer<PointViewer> first = viewers[viewers[0]->point() == 1 ? 0 : 1];
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(first.isNull());
    QTest::mouseDClick(mForm.get(), Qt::LeftButton, Qt::NoModifier, {100, 100});
    EXPECT_NE(mForm->resultsIndex(), index);
    // Two copies of a two-point text hold four series.
    EXPECT_EQ(mForm->resultsIndex()->finished().settled, 4u);

    // Hidden, the window holds no index.
    mForm->hide();
    EXPECT_EQ(mForm->resultsIndex(), nullptr);
}

// The module is written as documented, and the user learns why it holds no
// sample.
struct NoSampleCase {
    const char* name;
    std::string results;
    // Samples go in only after 19 lines of template, so 18 is the longest template that takes
    // none.
    int templateLines;
    const char* notice;
};

void PrintTo(const NoSampleCase& c, std::ostream* os) {
    *os << c.name;
}

class Form3NoSample : public Form3Test, public testing::WithParamInterface<NoSampleCase> {};

TEST_P(Form3NoSample, WritesTheModuleAndSaysWhyItHoldsNoSample) {
    const NoSampleCase& c = GetParam();
    const std::string moduleTemplate = templateText(c.templateLines);
    writeFileBytes(path("pusty.mod"), moduleTemplate);
    writeFileBytes(path("FT01.F85"), c.results);
    mPlatform.openAnswers.push_back(qpath("FT01.F85"));
    showAndConvert();

    EXPECT_EQ(readFileBytes(path("transit.mod")), moduleTemplate);
    // Exactly one box, and a notice instead of an error, since the module is written.
    ASSERT_EQ(mPlatform.boxes.size(), 1u);
    EXPECT_EQ(mPlatform.boxes[0].kind, FakePlatform::Box::Information);
    EXPECT_EQ(mPlatform.boxes[0].caption, "UWAGA");
    EXPECT_EQ(mPlatform.boxes[0].text, QString::fromUtf8(c.notice));
}

// The second case has a template long enough but a first series whose only line gives no sample,
// so each notice has a single cause.
INSTANTIATE_TEST_SUITE_P(
    Cases, Form3NoSample,
    testing::Values(
        NoSampleCase{"TemplateTooShort", twoPointResults(), 18,
                     "Do pliku transit.mod nie wstawiono żadnej próbki: szablon pusty.mod ma mniej "
                     "niż 19 wierszy."},
        NoSampleCase{
            "FirstPointWithoutASample", joinLines({kMarker, valueLine("  12")}), 19,
            "Do pliku transit.mod nie wstawiono żadnej próbki: w serii wartości pierwszego "
            "punktu nie ma żadnej próbki."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Form3Test, ANulThatEndsTheTextBeforeTheFourPointsIsTold) {
    writeFileBytes(path("pusty.mod"), templateText(20));
    std::string results = twoPointResults();
    // Line 13 holds the second point's first value.
    std::size_t line13 = 0;
    // Skips twelve line ends: the first marker, five values, the five lines from END to the second
    // ruler, and the second marker.
    for (int i = 0; i < 12; ++i)
        line13 = results.find('\n', line13) + 1;
    // The NUL goes inside the line, so the number told is that of the line it interrupts.
    results.insert(line13 + 3, 1, '\0');
    writeFileBytes(path("FT01.F85"), results);
    mPlatform.openAnswers.push_back(qpath("FT01.F85"));
    showAndConvert();

    // The first point is whole before the NUL, so the module is still written.
    ASSERT_TRUE(QFile::exists(qpath("transit.mod")));
    ASSERT_EQ(mPlatform.boxes.size(), 1u);
    EXPECT_EQ(mPlatform.boxes[0].kind, FakePlatform::Box::Information);
    EXPECT_EQ(mPlatform.boxes[0].caption, "UWAGA");
    EXPECT_EQ(mPlatform.boxes[0].text,
              QString::fromUtf8("Tekst pliku wyników '" + path("FT01.F85") +
                                "' kończy bajt NUL w wierszu 13, więc serii zapisanych po nim "
                                "nie odczytano."));
}

} // namespace
