/*
 * Drives a viewer window that draws points of a results file beside variables of ATP or COMTRADE
 * files, and checks its axes, legend, cursor readout and exports. The fixture writes two small
 * results folders into a scratch folder; a typical test opens one, adds a file through the faked
 * open dialog, picks variables, then reads the widgets by object name or the exported file from
 * disk. The fake platform works both ways: answers to dialogs must be set before the click that
 * asks for them, and message boxes and requests are read back afterwards. Variables are picked as
 * pairs of file index and variable index, both from 0, while points go by their number from 1.
 */
#include "results/viewer/pointviewer.h"
#include "results/viewer/pointvieweropen.h"
#include "results/viewer/serieslegend.h"

#include "common/os/paths.h"
#include "common/ui/corebytes.h"
#include "results/atp/comtradereader.h"
#include "tests/results/atp/atpfiles.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/qtscratchfolder.h"
#include "tests/support/resultstext.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The macro has to expand to a string literal, since it is joined to the folder name by literal
// concatenation.
const std::string kSamples = VELUNOR_RESULTS_TEST_DATA "/atp-samples/";

// An ATP output of four steps: a node voltage and a branch current.
std::string someAtpOutput() {
    // Each row is a time followed by one value for each variable of the first list. Against a
    // point sampled at 0, 1e-7 and 2e-7 s, the rows cover three cases: 0 and 1e-7 coincide with
    // its samples, 1.5e-7 falls between two of them and 3e-7 lies past its end. Many expected
    // numbers below depend on these rows.
    return atpfiles::newLayout({{"4", "N1", ""}, {"9", "A", "B"}},
                               {{0.0f, 1.5f, 0.001f},
                                {1e-7f, 2.5f, 0.002f},
                                {1.5e-7f, -0.25f, 0.004f},
                                {3e-7f, 4.0f, -0.003f}},
                               1e-7f);
}

// Two results folders, "a" without a step and "b" whose template declares
// 1e-7 s; in each the results file and the ATP output "wynik.pl4".
class SideBySideTest : public QtScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        // Sends user-scope INI settings into the scratch folder, so tests do not share them with
        // the user's own or with each other. It has to happen before a viewer is built.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, qpath("ustawienia"));
        for (const char* folder : {"a", "b"}) {
            std::filesystem::create_directory(path(folder));
            // The first list is point 1, whose samples 10, 20 and 30 the tests look for.
            writeFileBytes(path(std::string(folder) + "/FT01.F85"),
                           resultsText({{10, 20, 30}, {5, 6}}));
            writeFileBytes(path(std::string(folder) + "/wynik.pl4"), someAtpOutput());
        }
        writeFileBytes(path("a/pusty.mod"), templateText(20));
        // With the step of 1e-7 s, sample n of a point lies at (n - 1) * 1e-7 s, so sample 3 is at
        // 200 ns.
        writeFileBytes(path("b/pusty.mod"),
                       "MODEL transit\r\nDATA  dtc  {dflt: 1.0E-7}\r\nENDMODEL\r\n");
    }
    void TearDown() override {
        // The viewer goes before the scratch folder is torn down and before mPlatform, which it
        // was built with, is destroyed.
        delete mViewer;
        ScratchFolderTest::TearDown();
    }

    // Replaces the viewer of an earlier call, so references taken from that one (chart, axes,
    // list) must not be used afterwards. The viewer has no parent; the fixture owns it.
    PointViewer& open(const std::string& results) {
        delete mViewer;
        mViewer = new PointViewer(mPlatform, indexResultsFile(path(results)), 1, nullptr);
        show();
        return *mViewer;
    }
    void show() {
        mViewer->show();
        // Visibility checks and simulated mouse moves depend on a window that is really on screen,
        // so the helper waits for it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(mViewer));
    }
    // "Dodaj przebiegi ATP…" answered with `file`.
    void add(const std::string& file) {
        // The assignment drops unused answers of earlier calls. It comes first because click()
        // runs the button's handler before it returns.
        mPlatform.openAnswers = {qpath(file)};
        click("addAtp");
    }
    QChart& chart() const { return *mViewer->findChild<QChartView*>("chartView")->chart(); }
    QTreeWidget& atpList() const { return *mViewer->findChild<QTreeWidget*>("atpList"); }
    // Finds a series by its full legend name, file and unit included, such as "wynik.pl4: v:N1
    // [V]". A missing name throws, which ends the test as failed instead of dereferencing null.
    QLineSeries& line(const QString& name) const {
        for (QAbstractSeries* series : chart().series())
            if (series->name() == name)
                return *qobject_cast<QLineSeries*>(series);
        throw std::logic_error("no line " + name.toStdString());
    }
    // Takes the first vertical axis attached to the series. Comparing the addresses of two results
    // tells whether two lines share a scale.
    QValueAxis& valueAxisOf(QLineSeries& series) const {
        for (QAbstractAxis* axis : series.attachedAxes())
            if (axis->orientation() == Qt::Vertical)
                return *qobject_cast<QValueAxis*>(axis);
        throw std::logic_error("no value axis");
    }
    // The legend is a graphics item placed directly on the chart, not a widget, so it is found by
    // type among the chart's child items. Without one the result is empty, the same as for a
    // legend without entries.
    std::vector<QString> legendNames() const {
        std::vector<QString> names;
        for (QGraphicsItem* item : chart().childItems())
            if (auto* legend = dynamic_cast<SeriesLegend*>(item))
                for (const SeriesLegend::Entry& entry : legend->entries())
                    names.push_back(entry.name);
        return names;
    }
    QString label(const char* name) const { return mViewer->findChild<QLabel*>(name)->text(); }
    void click(const char* name) const { mViewer->findChild<QPushButton*>(name)->click(); }
    // A widget that does not exist counts as not hidden, so a renamed object name fails the test
    // instead of passing unnoticed. Call it after show(), as nothing is visible in a window not
    // yet shown.
    bool hidden(const char* name) const {
        auto* widget = mViewer->findChild<QWidget*>(name);
        return widget && !widget->isVisible();
    }

    FakePlatform mPlatform;
    // Owned by the fixture: whoever assigns a new viewer deletes the old one first, and TearDown
    // deletes the last.
    PointViewer* mViewer = nullptr;
};

TEST_F(SideBySideTest, AFileAddedIsListedUnderItsNameAndDrawnBesideThePointsOnTwoAxes) {
    open("b/FT01.F85");
    add("b/wynik.pl4");
    // The dialog opens in the results file's folder.
    ASSERT_EQ(mPlatform.openFolders.size(), 1u);
    EXPECT_EQ(QFileInfo(mPlatform.openFolders[0]).canonicalFilePath(),
              QFileInfo(qpath("b")).canonicalFilePath());
    ASSERT_TRUE(atpList().isVisible());
    ASSERT_EQ(atpList().topLevelItemCount(), 1);
    const QTreeWidgetItem& file = *atpList().topLevelItem(0);
    EXPECT_EQ(file.text(0), "wynik.pl4");
    ASSERT_EQ(file.childCount(), 2);
    EXPECT_EQ(file.child(0)->text(0), "v:N1");
    EXPECT_EQ(file.child(0)->text(1), "V");
    EXPECT_EQ(file.child(1)->text(0), "c:A-B");
    EXPECT_EQ(file.child(1)->text(1), "A");

    mViewer->showVariables({{0, 0}, {0, 1}});
    // Point 1 was drawn by open(); picking variables adds to it and does not replace it.
    EXPECT_EQ(mViewer->shownPoints(), std::vector<int>{1});
    EXPECT_EQ(legendNames(),
              (std::vector<QString>{"Punkt nr 1", "wynik.pl4: v:N1 [V]", "wynik.pl4: c:A-B [A]"}));
    // Volts beside the points on the left, amperes on an axis of their own.
    QValueAxis& left = valueAxisOf(line("Punkt nr 1"));
    EXPECT_EQ(&valueAxisOf(line("wynik.pl4: v:N1 [V]")), &left);
    EXPECT_EQ(left.titleText(), QString::fromUtf8("wartość [V]"));
    EXPECT_EQ(left.alignment(), Qt::AlignLeft);
    QValueAxis& right = valueAxisOf(line("wynik.pl4: c:A-B [A]"));
    EXPECT_NE(&right, &left);
    EXPECT_TRUE(right.isVisible());
    EXPECT_EQ(right.alignment(), Qt::AlignRight);
    EXPECT_EQ(right.titleText(), QString::fromUtf8("wartość [A]"));
    // The current runs from -0.003 to 0.004 A. The upper limit of 0.01 shows that the axis is
    // fitted to the amperes alone, since the points on the left reach 30.
    EXPECT_LE(right.min(), -0.003);
    EXPECT_GE(right.max(), 0.004);
    EXPECT_LT(right.max(), 0.01);
    // At t/step + 1: 1.5e-7 s lies halfway between samples 2 and 3.
    const QList<QPointF> current = line("wynik.pl4: c:A-B [A]").points();
    ASSERT_EQ(current.size(), 4);
    // The times are stored as float, and 1e-7f is not exactly 1e-7, so the positions are compared
    // with a tolerance.
    EXPECT_NEAR(current[1].x(), 2, 1e-6);
    EXPECT_NEAR(current[2].x(), 2.5, 1e-6);
    EXPECT_NEAR(current[3].x(), 4, 1e-6);
    EXPECT_FLOAT_EQ(current[2].y(), 0.004f);
    EXPECT_EQ(mViewer->windowTitle(),
              QString::fromUtf8("Punkt nr 1, wynik.pl4: v:N1, wynik.pl4: c:A-B – FT01.F85"));

    // Zoom and reset keep both axes on the data.
    mViewer->showCursorAt(2);
    QTest::keyClick(mViewer->findChild<QChartView*>("chartView"), Qt::Key_Plus);
    mViewer->resetZoom();
    EXPECT_LE(right.min(), -0.003);
    EXPECT_GE(right.max(), 0.004);

    // Without a variable the axis is the points' alone again.
    mViewer->showVariables({});
    // Point 1 is still drawn, but a single line gets no legend entries.
    EXPECT_EQ(legendNames(), std::vector<QString>{});
    // `right` is still read here, so the viewer has to hide the axis and keep the object; deleting
    // it would leave this reference dangling.
    EXPECT_FALSE(right.isVisible());
    EXPECT_EQ(left.titleText(), QString::fromUtf8("wartość (w jednostkach pliku wyników)"));
}

TEST_F(SideBySideTest, TheSvgHoldsTheVariablesLinesAxisAndNames) {
    open("b/FT01.F85");
    add("b/wynik.pl4");
    mViewer->showVariables({{0, 1}});
    mPlatform.exportAnswers = {qpath("b/razem.svg")};
    click("exportSvg");
    const std::string svg = readFileBytes(path("b/razem.svg"));
    for (const char* text : {"wartość [A]", "wynik.pl4: c:A-B [A]", "Punkt nr 1"})
        EXPECT_NE(svg.find(text), std::string::npos) << text;
    // A path each: the zero line, the point's and the variable's line.
    std::size_t paths = 0;
    // Searching on from at + 1 steps past the match just counted; npos ends the loop.
    for (std::size_t at = svg.find("<path"); at != std::string::npos;
         at = svg.find("<path", at + 1))
        ++paths;
    mViewer->showVariables({});
    mPlatform.exportAnswers = {qpath("b/punkt.svg")};
    click("exportSvg");
    const std::string alone = readFileBytes(path("b/punkt.svg"));
    std::size_t alonePaths = 0;
    for (std::size_t at = alone.find("<path"); at != std::string::npos;
         at = alone.find("<path", at + 1))
        ++alonePaths;
    // Only the difference between the two exports matters, so other paths in the drawing do not
    // upset the test.
    EXPECT_GT(paths, alonePaths);
}

TEST_F(SideBySideTest, TheReadoutTellsTheTimeAndNamesTheSeriesItReads) {
    open("b/FT01.F85");
    add("b/wynik.pl4");
    mViewer->showVariables({{0, 1}});
    // The mouse over no line: the first shown series.
    mViewer->showCursorAt(2.2);
    // 2.2 is nearest to sample 2 of point 1, which lies at (2 - 1) * 100 ns and holds 20.
    EXPECT_EQ(label("cursorLabel"), QString::fromUtf8("t = 100 ns (punkt 1, próbka 2): 20"));
    mViewer->showPoints({});
    mViewer->showVariables({{0, 1}});
    // The variable's samples lie at 1, 2, 2.5 and 4 on this axis, so 2.4 reads the third one, at
    // 150 ns, and not the second.
    mViewer->showCursorAt(2.4);
    EXPECT_EQ(label("cursorLabel"),
              QString::fromUtf8("t = 150 ns (wynik.pl4: c:A-B, próbka 3): 0,004 A"));
}

TEST_F(SideBySideTest, TheMouseReadsTheSeriesWhoseLineIsNearest) {
    open("b/FT01.F85");
    add("b/wynik.pl4");
    mViewer->showVariables({{0, 0}});
    auto& view = *mViewer->findChild<QChartView*>("chartView");
    // Over the voltage's line at sample 2, then over point 1's.
    const auto moveTo = [&](const QString& name, QPointF value) {
        // The position depends on the axes of the given series, so the series is passed along. The
        // result is in chart coordinates and goes through the scene to the viewport, where mouse
        // events are delivered.
        const QPointF inChart = chart().mapToPosition(value, &line(name));
        QTest::mouseMove(view.viewport(), view.mapFromScene(chart().mapToScene(inChart)));
    };
    // Both lines share the left axis and at sample 2 stand at 2.5 and 20, far enough apart for the
    // nearest one to be clear.
    moveTo("wynik.pl4: v:N1 [V]", {2, 2.5});
    EXPECT_TRUE(label("cursorLabel").contains("(wynik.pl4: v:N1, "))
        << label("cursorLabel").toStdString();
    moveTo("Punkt nr 1", {2, 20});
    EXPECT_TRUE(label("cursorLabel").contains("(punkt 1, ")) << label("cursorLabel").toStdString();
}

TEST_F(SideBySideTest, TheCsvOfAMixHasARowForEveryTimeOfEitherSide) {
    open("b/FT01.F85");
    add("b/wynik.pl4");
    mViewer->showVariables({{0, 0}});
    mPlatform.exportAnswers = {qpath("b/razem.csv")};
    click("exportCsv");
    // The rows are the union of both sides' times, and a side without a sample at a time leaves
    // its cell empty: 1.5e-7 and 3e-7 belong to the variable only, 2e-7 to the point only. The
    // time 1e-7 is a float on one side and a double on the other, which differ slightly, yet it
    // has to give one row. Decimal commas are why the cells are parted by semicolons.
    EXPECT_EQ(readFileBytes(path("b/razem.csv")), "\xEF\xBB\xBF"
                                                  "t [s];punkt_1;v:N1 [V]\r\n"
                                                  "0;10;1,5\r\n"
                                                  "1e-07;20;2,5\r\n"
                                                  "1,5e-07;;-0,25\r\n"
                                                  "2e-07;30;\r\n"
                                                  "3e-07;;4\r\n");
    // Samples between the points' are not resampled into one recording.
    mPlatform.exportAnswers = {qpath("b/nagranie.cfg")};
    click("exportComtrade");
    EXPECT_FALSE(std::filesystem::exists(path("b/nagranie.cfg")));
    // The refusal comes before a target is asked for, so the last request, if there is one, is not
    // for a cfg file.
    EXPECT_TRUE(mPlatform.exportRequests.empty() ||
                mPlatform.exportRequests.back().suffix != "cfg");
    // Exactly one box also shows that the CSV export before it raised no error.
    const auto errors = mPlatform.boxesOf(FakePlatform::Box::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].text.contains(QString::fromUtf8("nie leżą w jednych chwilach")))
        << errors[0].text.toStdString();
}

TEST_F(SideBySideTest, ComtradeOfAMixOnOneTimeBaseHoldsEverySampleExactly) {
    // All four times are multiples of the 1e-7 s step, so one time base fits both sides. The
    // values range from 1e-30 to 7 and would not survive scaling to a few digits.
    writeFileBytes(path("b/siatka.pl4"),
                   atpfiles::newLayout(
                       {{"9", "A", "B"}},
                       {{0.0f, 0.004f}, {1e-7f, -2.5f}, {2e-7f, 1e-30f}, {3e-7f, 7.0f}}, 1e-7f));
    open("b/FT01.F85");
    add("b/siatka.pl4");
    mViewer->showVariables({{0, 0}});
    mPlatform.exportAnswers = {qpath("b/razem.cfg")};
    click("exportComtrade");
    // Boxes of any kind count here. boxes[0] is evaluated only when the assertion fails, and then
    // it exists.
    ASSERT_EQ(mPlatform.boxes.size(), 0u) << mPlatform.boxes[0].text.toStdString();
    const Recording r = readComtradeFiles(path("b/razem.cfg"));
    ASSERT_EQ(r.variables.size(), 2u);
    EXPECT_EQ(r.variables[0].name, "Punkt nr 1");
    EXPECT_EQ(r.variables[0].unit, "V");
    EXPECT_EQ(r.variables[0].values[2], 30.0);
    // The point has three samples and the file four, so the point's missing last value is written
    // as NaN rather than as a number.
    EXPECT_TRUE(std::isnan(r.variables[0].values[3]));
    EXPECT_EQ(r.variables[1].name, "siatka.pl4: c:A-B");
    EXPECT_EQ(r.variables[1].unit, "A");
    EXPECT_EQ(r.variables[1].values, (std::vector<double>{0.004f, -2.5f, 1e-30f, 7.0f}));
    ASSERT_EQ(r.time.size(), 4u);
    // This comparison allows only a few units in the last place, so the time must come out as the
    // double 1e-7; the file's float 1e-7f would be too far off.
    EXPECT_DOUBLE_EQ(r.time[1], 1e-7);
}

struct OpenedInput {
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // The file opened, and the one an export is then aimed at.
    const char* opened;
    // Differs from `opened` in the case where the configuration is opened and the export aims at
    // its data file, which belongs to the same recording.
    const char* target;
};

class ExportOverAnOpenedFile : public SideBySideTest,
                               public ::testing::WithParamInterface<OpenedInput> {};

TEST_P(ExportOverAnOpenedFile, IsRefusedAndLeavesItAsItWas) {
    // The pair is copied into the scratch folder because it is read together and because the test
    // aims an export at it, which must not touch the samples.
    for (const char* name : {"170900.CFG", "170900.DAT"})
        std::filesystem::copy_file(kSamples + name, path(std::string("b/") + name));
    open("b/FT01.F85");
    add(std::string("b/") + GetParam().opened);
    // Read after the file was added and before the export, so the comparison at the end covers the
    // export alone.
    const std::string before = readFileBytes(path(std::string("b/") + GetParam().target));
    mViewer->showVariables({{0, 0}});
    mPlatform.exportAnswers = {qpath(std::string("b/") + GetParam().target)};
    click("exportCsv");
    const auto errors = mPlatform.boxesOf(FakePlatform::Box::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].text.contains(QString::fromUtf8("plik CSV nadpisałby")))
        << errors[0].text.toStdString();
    EXPECT_EQ(readFileBytes(path(std::string("b/") + GetParam().target)), before);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ExportOverAnOpenedFile,
                         ::testing::Values(OpenedInput{"Pl4", "wynik.pl4", "wynik.pl4"},
                                           OpenedInput{"ComtradeConfiguration", "170900.CFG",
                                                       "170900.CFG"},
                                           OpenedInput{"ComtradeData", "170900.CFG", "170900.DAT"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SideBySideTest, WithoutAStepTheVariablesAreShownAloneOnTheirOwnTime) {
    open("a/FT01.F85");
    add("a/wynik.pl4");
    mViewer->showVariables({{0, 0}});
    // open() asked for point 1, but without a step its samples have no times and cannot share an
    // axis with the variables.
    EXPECT_EQ(mViewer->shownPoints(), std::vector<int>{});
    EXPECT_TRUE(
        label("noteLabel").contains(QString::fromUtf8("punktów pliku wyników nie pokazano")))
        << label("noteLabel").toStdString();
    // The chart may hold other horizontal axes; the cast picks out the one that carries the time
    // labels.
    for (QAbstractAxis* axis : chart().axes(Qt::Horizontal))
        if (auto* time = qobject_cast<QCategoryAxis*>(axis)) {
            EXPECT_TRUE(time->isVisible());
            EXPECT_EQ(time->titleText(), "czas [ns]");
        }
    mViewer->showCursorAt(2);
    EXPECT_EQ(label("cursorLabel"),
              QString::fromUtf8("t = 100 ns (wynik.pl4: v:N1, próbka 2): 2,5 V"));
    // A step given draws the points beside them.
    auto& field = *mViewer->findChild<QLineEdit*>("timeStep");
    field.setText("1e-7");
    // setText() does not emit editingFinished, which comes from Return or from losing focus, so
    // the test emits it itself.
    emit field.editingFinished();
    EXPECT_EQ(mViewer->shownPoints(), std::vector<int>{1});
    // The variable picked before the step was known stays picked.
    EXPECT_EQ(mViewer->shownVariables(),
              (std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}}));
}

TEST_F(SideBySideTest, AFileRefusedIsToldAndChangesNothing) {
    writeFileBytes(path("b/zly.pl4"), "to nie jest plik ATP\r\n");
    open("b/FT01.F85");
    add("b/zly.pl4");
    const auto errors = mPlatform.boxesOf(FakePlatform::Box::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].text.contains("zly.pl4")) << errors[0].text.toStdString();
    EXPECT_FALSE(atpList().isVisible());
    EXPECT_EQ(mViewer->shownPoints(), std::vector<int>{1});
}

TEST_F(SideBySideTest, AFileDroppedOnTheWindowIsOpenedAndOthersAreNot) {
    open("b/FT01.F85");
    // Plays a drag the way Qt does: the drop is sent only if the window accepted the enter event.
    // The result tells only about that acceptance, so the list's count is checked separately.
    // sendEvent() returns after the event is handled, so `data` on the stack lives long enough.
    const auto drop = [this](const std::string& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(qpath(file))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(mViewer, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(mViewer, &event);
        return true;
    };
    EXPECT_FALSE(drop("b/pusty.mod"));
    EXPECT_EQ(atpList().topLevelItemCount(), 0);
    EXPECT_TRUE(drop("b/wynik.pl4"));
    EXPECT_EQ(atpList().topLevelItemCount(), 1);
    // The same file again takes its own place.
    EXPECT_TRUE(drop("b/wynik.pl4"));
    EXPECT_EQ(atpList().topLevelItemCount(), 1);
}

TEST_F(SideBySideTest, AnAtpFileAloneOpensTheViewerOnItWithoutPointsOrModules) {
    mViewer = newAtpViewer(mPlatform, path("b/wynik.pl4"), nullptr);
    show();
    // The first variable is drawn without anyone picking it, so the window does not open empty.
    EXPECT_EQ(mViewer->shownVariables(),
              (std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}}));
    for (const char* name : {"pointList", "saveModule", "saveAllModules", "showAllPoints"})
        EXPECT_TRUE(hidden(name)) << name;
    EXPECT_EQ(mViewer->windowTitle(), QString::fromUtf8("v:N1 – wynik.pl4"));
    // The exports are named after it and never land on it.
    mPlatform.exportAnswers = {qpath("b/wynik.pl4")};
    click("exportPng");
    EXPECT_EQ(mPlatform.exportRequests.back().suggestedPath,
              fromCore(os::fullPath(path("b/wynik_przebiegi.png"))));
    EXPECT_EQ(readFileBytes(path("b/wynik.pl4")), someAtpOutput());
    EXPECT_EQ(mPlatform.boxesOf(FakePlatform::Box::Error).size(), 1u);
}

TEST_F(SideBySideTest, ARealFileAloneListsEveryVariableItHolds) {
    for (const char* name : {"Type2.PL4", "170900.CFG"}) {
        // The expected count comes from opening the file directly, so the test does not depend on
        // a number written down for each sample.
        const std::size_t count = openAtpFile(kSamples + name)->variables().size();
        delete mViewer;
        mViewer = newAtpViewer(mPlatform, kSamples + name, nullptr);
        show();
        ASSERT_EQ(atpList().topLevelItemCount(), 1) << name;
        EXPECT_EQ(atpList().topLevelItem(0)->text(0), name);
        EXPECT_EQ(static_cast<std::size_t>(atpList().topLevelItem(0)->childCount()), count);
        // Only one variable is drawn at first, however many are listed.
        EXPECT_EQ(mViewer->shownVariables().size(), 1u);
    }
}

TEST_F(SideBySideTest, AnAtpFileThatCannotBeOpenedAloneIsToldAndGivesOne) {
    // SetUp writes no such file. The call has to return 1 after telling the user, so a failed
    // start can be told from a normal end.
    EXPECT_EQ(runAtpViewerAlone(mPlatform, path("b/brak.pl4")), 1);
    ASSERT_EQ(mPlatform.boxesOf(FakePlatform::Box::Error).size(), 1u);
    EXPECT_TRUE(mPlatform.boxes[0].text.contains("brak.pl4"))
        << mPlatform.boxes[0].text.toStdString();
}

} // namespace
