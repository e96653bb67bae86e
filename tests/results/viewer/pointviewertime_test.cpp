/*
 * Drives a real PointViewer window through its time step: how the step is entered, remembered and
 * refused, and how it shapes the axis, the cursor readout and the exports. The fixture writes
 * results folders into a scratch folder, opens a viewer on one of them and finds its controls by
 * object name. Tests type, click and zoom as a user would, then compare labels, axis ranges and
 * written files with values worked out from the generated series. File dialogs and message boxes
 * go to a FakePlatform, so an answer must be queued before the click that asks for it.
 */
#include "results/viewer/pointviewer.h"

#include "results/atp/comtradereader.h"
#include "results/atp/timestep.h"

#include "common/ui/corebytes.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/qtscratchfolder.h"
#include "tests/support/resultstext.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Point 1: 1500 samples, 101004 at sample 126; point 2: 300 samples.
std::vector<SampleRow> someSeries() {
    // The values follow from the sample number, so a readout can be checked by hand: sample 3 of
    // point 1 is 100878 + 3 = 100881, and sample 2 of point 2 is -2000. The unequal lengths let
    // the exports show what becomes of a point that has ended.
    std::vector<SampleRow> series(2);
    for (int n = 1; n <= 1500; ++n)
        series[0].push_back(100878 + n);
    for (int n = 1; n <= 300; ++n)
        series[1].push_back(-1000 * n);
    return series;
}

const std::string kStepDeclaration = "DATA  dtc  {dflt: 1.0E-7}   -- krok czasowy CDEGS [s]\r\n";

// Two results folders: "a" without a step in its template, "b" with one.
class ViewerTimeTest : public QtScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        // Set before any viewer exists, so that ini settings of the user scope are read and
        // written inside the scratch folder and not in the settings of whoever runs the tests.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, qpath("ustawienia"));
        for (const char* folder : {"a", "b"}) {
            std::filesystem::create_directory(path(folder));
            writeFileBytes(path(std::string(folder) + "/FT01.F85"), resultsText(mSeries));
        }
        writeFileBytes(path("a/pusty.mod"), templateText(20));
        writeFileBytes(path("b/pusty.mod"),
                       "MODEL transit\r\n" + kStepDeclaration + "ENDMODEL\r\n");
    }
    void TearDown() override {
        // The viewer has no parent, so the fixture owns it. It goes before the scratch folder is
        // torn down, and before mPlatform, which it was constructed with and which lives until the
        // fixture itself is destroyed.
        delete mViewer;
        ScratchFolderTest::TearDown();
    }

    // Replaces the window by a new one, so a second call on the same folder shows what was
    // remembered outside the window. References taken from the earlier viewer, its axes or its
    // fields are dead after this call.
    PointViewer& open(const std::string& results, int point = 1) {
        delete mViewer;
        mViewer = new PointViewer(mPlatform, indexResultsFile(path(results)), point, nullptr);
        mViewer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(mViewer));
        return *mViewer;
    }
    // The chart and the controls are looked up at each call and never kept, so these helpers stay
    // right after open() has put another window in place.
    QChart& chart() const { return *mViewer->findChild<QChartView*>("chartView")->chart(); }
    // Relies on the sample axis being the first horizontal one. QCategoryAxis derives from
    // QValueAxis, so this cast would accept the time axis too and could not tell the two apart.
    QValueAxis& sampleAxis() const {
        return *qobject_cast<QValueAxis*>(chart().axes(Qt::Horizontal).front());
    }
    QCategoryAxis& timeAxis() const {
        // Only a category axis passes this cast, so the order of the axes does not matter here.
        // When there is none, the throw fails the running case, where a null reference could have
        // ended the whole binary.
        for (QAbstractAxis* axis : chart().axes(Qt::Horizontal))
            if (auto* time = qobject_cast<QCategoryAxis*>(axis))
                return *time;
        throw std::logic_error("no time axis");
    }
    QLineEdit& stepField() const { return *mViewer->findChild<QLineEdit*>("timeStep"); }
    QCheckBox& timeBox() const { return *mViewer->findChild<QCheckBox*>("timeAxis"); }
    QString label(const char* name) const { return mViewer->findChild<QLabel*>(name)->text(); }
    void click(const char* name) const { mViewer->findChild<QPushButton*>(name)->click(); }
    // Typed over the field's text, key by key, as the window's shortcuts
    // ("+", "-") see it, then Enter.
    void enterStep(const QString& text) const {
        stepField().setFocus();
        // Selecting everything makes the one Backspace empty the field whatever it held. With an
        // empty `text` no further keys are sent, and Enter then takes the empty field, which is
        // how the tests clear a step.
        stepField().selectAll();
        QTest::keyClick(&stepField(), Qt::Key_Backspace);
        QTest::keyClicks(&stepField(), text);
        QTest::keyClick(&stepField(), Qt::Key_Return);
    }
    // The axis on show: its title, or "" when both or neither are.
    QString shownAxisTitle() const {
        // Equal visibility gives an empty title, so a test that expects a title also fails when
        // both axes are on show at once.
        if (timeAxis().isVisible() == sampleAxis().isVisible())
            return {};
        return timeAxis().isVisible() ? timeAxis().titleText() : sampleAxis().titleText();
    }

    FakePlatform mPlatform;
    const std::vector<SampleRow> mSeries = someSeries();
    PointViewer* mViewer = nullptr;
};

TEST_F(ViewerTimeTest, TheStepIsRememberedForItsFolderElseTakenFromTheTemplate) {
    // Neither: samples, as without a step, and the toggle has nothing to do.
    open("a/FT01.F85");
    // The caption is found through its buddy, which also proves that its mnemonic leads to the
    // step field. The '&' marking the mnemonic is removed before the texts are compared.
    const QList<QLabel*> labels = mViewer->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [this](const QLabel* named) {
        return named->buddy() == &stepField() &&
               named->text().remove('&') == QString::fromUtf8("Krok czasowy [s]");
    }));
    EXPECT_EQ(stepField().text(), "");
    EXPECT_FALSE(timeBox().isEnabled());
    EXPECT_EQ(shownAxisTitle(), QString::fromUtf8("numer próbki"));

    // A step typed with a decimal comma shows the time at once and is
    // remembered for the folder.
    enterStep("0,00000025");
    EXPECT_TRUE(timeBox().isEnabled());
    EXPECT_TRUE(timeBox().isChecked());
    EXPECT_EQ(shownAxisTitle(), QString::fromUtf8("czas [µs]"));
    // Sample n lies at (n − 1)·step, so sample 3 is at 2 · 0.25 µs = 0.5 µs.
    mViewer->showCursorAt(3);
    EXPECT_EQ(label("cursorLabel"), QString::fromUtf8("t = 0,5 µs (próbka 3): 100 881"));

    open("a/FT01.F85");
    // The text comes back as it was typed, decimal comma and zeros included, and not as a number
    // formatted anew.
    EXPECT_EQ(stepField().text(), "0,00000025");
    EXPECT_EQ(shownAxisTitle(), QString::fromUtf8("czas [µs]"));

    // Another folder: its template's step, not the one given for "a".
    open("b/FT01.F85");
    // A step from the template is written by the program: the declaration's 1.0E-7 appears as
    // 1e-07. Sample 3 is then at 2 · 0.1 µs = 0.2 µs.
    EXPECT_EQ(stepField().text(), "1e-07");
    mViewer->showCursorAt(3);
    EXPECT_EQ(label("cursorLabel"), QString::fromUtf8("t = 0,2 µs (próbka 3): 100 881"));
    // A step given there wins over the template's, the next time too.
    enterStep("2e-6");
    open("b/FT01.F85");
    EXPECT_EQ(stepField().text(), "2e-6");

    // An emptied field forgets the folder's step: the template's again, or
    // none.
    enterStep("");
    // The template's step returns to the same window as soon as the empty field is entered,
    // without opening it again.
    EXPECT_EQ(stepField().text(), "1e-07");
    open("a/FT01.F85");
    enterStep("");
    EXPECT_EQ(shownAxisTitle(), QString::fromUtf8("numer próbki"));
    EXPECT_FALSE(timeBox().isEnabled());
    open("a/FT01.F85");
    EXPECT_EQ(stepField().text(), "");
}

TEST_F(ViewerTimeTest, AStepTypedButNotTakenIsLeftWhenTheWindowGoes) {
    // Its owner gone, the window goes with the focus still in the field.
    open("a/FT01.F85");
    stepField().setFocus();
    // No Enter follows, so the text is still pending when the window is deleted. Losing the focus
    // during destruction must not store it, which the empty field of the next window shows.
    QTest::keyClicks(&stepField(), "5e-7");
    delete mViewer;
    // open() deletes mViewer first, so the pointer must be null here or the window would be
    // deleted twice.
    mViewer = nullptr;
    open("a/FT01.F85");
    EXPECT_EQ(stepField().text(), "");
}

class RefusedStep : public ViewerTimeTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedStep, IsMarkedInPlaceAndLeavesTheAxisAsItWas) {
    open("b/FT01.F85");
    // The view is narrowed before the labels are read, because they depend on the view. A refused
    // step must then leave exactly these labels, not those of the whole series.
    sampleAxis().setRange(100, 200);
    const QStringList ticks = timeAxis().categoriesLabels();
    enterStep(QString::fromUtf8(GetParam()));
    EXPECT_FALSE(stepField().styleSheet().isEmpty());
    EXPECT_EQ(label("timeStepNote"), fromCore(timeStepRefusal(GetParam())));
    EXPECT_EQ(stepField().text(), QString::fromUtf8(GetParam()));
    EXPECT_EQ(shownAxisTitle(), QString::fromUtf8("czas [µs]"));
    EXPECT_EQ(timeAxis().categoriesLabels(), ticks);
    // The step in force is still the template's: (126 − 1) · 0.1 µs = 12.5 µs.
    mViewer->showCursorAt(126);
    EXPECT_EQ(label("cursorLabel"), QString::fromUtf8("t = 12,5 µs (próbka 126): 101 004"));
    // Nothing is remembered, so the next opening has the template's step.
    open("b/FT01.F85");
    EXPECT_EQ(stepField().text(), "1e-07");
    EXPECT_TRUE(stepField().styleSheet().isEmpty());

    // A good step after a refused one clears the mark.
    enterStep(QString::fromUtf8(GetParam()));
    enterStep("1e-7");
    EXPECT_TRUE(stepField().styleSheet().isEmpty());
    // Only the refusal has to be gone; the note may hold some other text.
    EXPECT_NE(label("timeStepNote"), fromCore(timeStepRefusal(GetParam())));
}

// Besides zero, a negative number and plain words, the table has texts that a lenient number
// parser might let through: an overflowing exponent, mixed separators, "nan" and "inf", a number
// followed by a unit, and a hexadecimal float.
INSTANTIATE_TEST_SUITE_P(Table, RefusedStep,
                         ::testing::Values("0", "-1e-7", "abc", "1e999", "1.000,5", "nan", "inf",
                                           "1e-7 s", "0x1p-3"));

// The labels of the time axis that lie in the view.
QStringList labelsInView(QCategoryAxis& axis) {
    // A label's end value is its position on the axis, counted in samples, so it can be compared
    // with the view's limits directly. Labels exactly on a limit count as in view.
    QStringList labels;
    for (const QString& label : axis.categoriesLabels())
        if (axis.endValue(label) >= axis.min() && axis.endValue(label) <= axis.max())
            labels << label;
    return labels;
}

TEST_F(ViewerTimeTest, TheTimeAxisTakesAUnitForTheViewAndFollowsEveryZoom) {
    open("b/FT01.F85");
    // 1500 samples at 0.1 µs: 0 to 149.9 µs, sample n at (n − 1)·step, so
    // 20 µs is sample 201.
    EXPECT_EQ(shownAxisTitle(), QString::fromUtf8("czas [µs]"));
    // The label "140" stands at sample 1 + 140 / 0.1 = 1401. The next one, 160, would need sample
    // 1601, past the last of the 1500.
    EXPECT_EQ(labelsInView(timeAxis()),
              (QStringList{"0", "20", "40", "60", "80", "100", "120", "140"}));
    EXPECT_NEAR(timeAxis().endValue("20"), 201, 1e-9);
    // Both axes must span the same range, or the times would stand beside the wrong samples.
    EXPECT_EQ(timeAxis().min(), sampleAxis().min());
    EXPECT_EQ(timeAxis().max(), sampleAxis().max());

    // In with the keys until a few samples are on show: nanoseconds.
    auto& list = *mViewer->findChild<QWidget*>("pointList");
    list.setFocus();
    // For 40 presses to bring about 1500 samples below 10, each has to narrow the view by some 12
    // percent on average.
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(&list, Qt::Key_Plus);
    EXPECT_LT(sampleAxis().max() - sampleAxis().min(), 10);
    EXPECT_EQ(shownAxisTitle(), QString::fromUtf8("czas [ns]"));
    EXPECT_EQ(timeAxis().min(), sampleAxis().min());
    // Without a label in view the loop below would check nothing and still pass.
    ASSERT_FALSE(labelsInView(timeAxis()).isEmpty());
    for (const QString& label : labelsInView(timeAxis()))
        EXPECT_NEAR(timeAxis().endValue(label), 1 + label.toDouble() * 1e-9 / 1e-7, 1e-6)
            << label.toStdString();

    // The whole series in µs again.
    click("wholeSeries");
    EXPECT_EQ(shownAxisTitle(), QString::fromUtf8("czas [µs]"));
    EXPECT_EQ(timeAxis().max(), 1500);

    // The toggle goes back to samples, and the readout with it.
    timeBox().setChecked(false);
    EXPECT_EQ(shownAxisTitle(), QString::fromUtf8("numer próbki"));
    mViewer->showCursorAt(126);
    // In sample mode the value is written without grouping, 101004, while the time readout groups
    // its thousands.
    EXPECT_EQ(label("cursorLabel"), QString::fromUtf8("próbka 126: 101004"));
    timeBox().setChecked(true);
    mViewer->showCursorAt(126);
    EXPECT_EQ(label("cursorLabel"), QString::fromUtf8("t = 12,5 µs (próbka 126): 101 004"));
    // Several points: each value after the time and the sample.
    mViewer->showPoints({1, 2});
    mViewer->showCursorAt(2);
    EXPECT_EQ(label("cursorLabel"),
              QString::fromUtf8("t = 0,1 µs (próbka 2): punkt 1: 100 880; punkt 2: -2 000"));

    // The PNG and SVG exports draw the time axis as shown.
    mPlatform.exportAnswers = {qpath("b/wykres.svg")};
    click("exportSvg");
    const std::string svg = readFileBytes(path("b/wykres.svg"));
    EXPECT_NE(svg.find("czas [µs]"), std::string::npos) << svg.substr(svg.find("czas"), 40);
    // The hidden sample axis must not reach the drawing, so its title may not occur anywhere in
    // the file.
    EXPECT_EQ(svg.find("numer próbki"), std::string::npos);
}

TEST_F(ViewerTimeTest, TheCsvHoldsEachSamplesTimeWhenThereIsAStep) {
    // The points have three samples and one, so the second column must run out. The file is
    // replaced before open(), which indexes it.
    writeFileBytes(path("a/FT01.F85"), resultsText({{500000, -7, 9}, {12}}));
    open("a/FT01.F85");
    enterStep("2,5e-7");
    mViewer->showPoints({1, 2});
    mPlatform.exportAnswers = {qpath("a/czas.csv")};
    click("exportCsv");
    // The expected bytes begin with the UTF-8 byte order mark. Semicolons separate the fields,
    // which leaves the comma free as the decimal sign. Times are 0, 2.5e-7 and 5e-7 s, and point 2
    // has empty cells after its only sample.
    EXPECT_EQ(readFileBytes(path("a/czas.csv")), "\xEF\xBB\xBF"
                                                 "probka;t [s];punkt_1;punkt_2\r\n"
                                                 "1;0;500000;12\r\n"
                                                 "2;2,5e-07;-7;\r\n"
                                                 "3;5e-07;9;\r\n");
}

TEST_F(ViewerTimeTest, ComtradeHoldsEveryShownSampleExactlyAndTheFilesTime) {
    using namespace std::chrono;
    // The moment is built on the system clock, thus in UTC, and the configuration below is
    // expected to carry the same figures, 09:26:53.
    const auto written = sys_days(year{2026} / 3 / 14) + hours(9) + minutes(26) + seconds(53);
    std::filesystem::last_write_time(path("b/FT01.F85"), file_clock::from_sys(written));
    open("b/FT01.F85");
    mViewer->showPoints({1, 2});
    mPlatform.exportAnswers = {qpath("b/nagranie.cfg")};
    click("exportComtrade");
    // An error box would mean that nothing was exported; stopping here shows its text in place of
    // a chain of failures about files that cannot be read.
    ASSERT_TRUE(mPlatform.boxes.empty()) << mPlatform.boxes[0].text.toStdString();
    ASSERT_EQ(mPlatform.exportRequests.size(), 1u);
    EXPECT_EQ(mPlatform.exportRequests[0].suggestedPath, qpath("b/FT01_punkty_1-2.cfg"));
    EXPECT_EQ(mPlatform.exportRequests[0].suffix, "cfg");

    const std::string cfg = readFileBytes(path("b/nagranie.cfg"));
    // rfind with position 0 is a test for the beginning of the text. The second line declares two
    // channels, both analogue and none digital.
    EXPECT_EQ(cfg.rfind("FT01.F85,Velunor,2013\r\n2,2A,0D\r\n", 0), 0u) << cfg;
    // COMTRADE has two stamps, for the first sample and for the trigger; both are the file's time.
    EXPECT_NE(cfg.find("\r\n14/03/2026,09:26:53.000000\r\n14/03/2026,09:26:53.000000\r\n"),
              std::string::npos)
        << cfg;
    const Recording read = readComtradeFiles(path("b/nagranie.cfg"));
    ASSERT_EQ(read.variables.size(), 2u);
    ASSERT_EQ(read.time.size(), 1500u);
    EXPECT_TRUE(read.notes.empty());
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(read.variables[k].name, "Punkt nr " + std::to_string(k + 1));
        EXPECT_EQ(read.variables[k].unit, "V");
    }
    // Values must come back exactly equal, while times may differ by 1e-15 s, far below the step
    // of 1e-7 s. Point 2 ends after 300 samples, and the rest of its channel reads back as NaN.
    for (std::size_t n = 0; n < 1500; ++n) {
        ASSERT_EQ(read.variables[0].values[n], mSeries[0][n]) << n;
        if (n < 300)
            ASSERT_EQ(read.variables[1].values[n], mSeries[1][n]) << n;
        else
            ASSERT_TRUE(std::isnan(read.variables[1].values[n])) << n;
        ASSERT_NEAR(read.time[n], static_cast<double>(n) * 1e-7, 1e-15) << n;
    }

    // The data's name chosen names the configuration too, in its case.
    mPlatform.exportAnswers = {qpath("b/DRUGIE.DAT")};
    click("exportComtrade");
    EXPECT_EQ(readComtradeFiles(path("b/DRUGIE.CFG")).variables.size(), 2u);
    EXPECT_EQ(readFileBytes(path("b/DRUGIE.DAT")), readFileBytes(path("b/nagranie.dat")));
}

TEST_F(ViewerTimeTest, ComtradeWithoutAStepSaysSoBeforeAnyDialog) {
    open("a/FT01.F85");
    click("exportComtrade");
    EXPECT_TRUE(mPlatform.exportRequests.empty());
    ASSERT_EQ(mPlatform.boxes.size(), 1u);
    EXPECT_EQ(mPlatform.boxes[0].kind, FakePlatform::Box::Error);
    EXPECT_TRUE(mPlatform.boxes[0].text.startsWith(
        QString::fromUtf8("Zapis COMTRADE wymaga kroku czasowego")))
        << mPlatform.boxes[0].text.toStdString();
    // This is the name built from the results file and the single point shown, as "punkty_1-2" was
    // for two.
    EXPECT_FALSE(std::filesystem::exists(path("a/FT01_punkt_1.cfg")));
}

TEST_F(ViewerTimeTest, ComtradeOfAFileWrittenSinceItWasReadIsRefused) {
    // Its time would be the new file's, its samples the old one's.
    open("b/FT01.F85");
    // Rewritten while the window still holds the index of the old contents, which is the state the
    // export has to notice.
    writeFileBytes(path("b/FT01.F85"), resultsText({{1, 2, 3}}));
    mPlatform.exportAnswers = {qpath("b/nagranie.cfg")};
    click("exportComtrade");
    ASSERT_EQ(mPlatform.boxes.size(), 1u);
    EXPECT_TRUE(
        mPlatform.boxes[0].text.startsWith(fromCore(resultsChangedError(path("b/FT01.F85")))))
        << mPlatform.boxes[0].text.toStdString();
    EXPECT_FALSE(std::filesystem::exists(path("b/nagranie.cfg")));
    EXPECT_FALSE(std::filesystem::exists(path("b/nagranie.dat")));
}

TEST_F(ViewerTimeTest, ComtradeOverAnInputWritesNeitherFile) {
    // A results file whose name is the data file's of the chosen recording,
    // chosen by either name.
    writeFileBytes(path("b/FT01.dat"), resultsText(mSeries));
    open("b/FT01.dat");
    // One answer for each click below. "FT01.cfg" endangers the results only through the data file
    // that goes with it, "FT01.dat" directly, and both must end in the same refusal.
    mPlatform.exportAnswers = {qpath("b/FT01.cfg"), qpath("b/FT01.dat")};
    click("exportComtrade");
    click("exportComtrade");
    ASSERT_EQ(mPlatform.boxes.size(), 2u);
    for (const FakePlatform::Box& box : mPlatform.boxes)
        EXPECT_TRUE(box.text.contains(QString::fromUtf8("plik DAT nadpisałby plik wyników")))
            << box.text.toStdString();
    EXPECT_EQ(readFileBytes(path("b/FT01.dat")), resultsText(mSeries));
    EXPECT_FALSE(std::filesystem::exists(path("b/FT01.cfg")));

    // The configuration onto the template.
    mPlatform.boxes.clear();
    std::filesystem::rename(path("b/pusty.mod"), path("b/pusty.cfg"));
    // The template now has two names for one file on disk. The chosen path differs from the .mod
    // path, so comparing names would miss that writing the configuration overwrites the template.
    std::filesystem::create_hard_link(path("b/pusty.cfg"), path("b/pusty.mod"));
    open("b/FT01.F85");
    mPlatform.exportAnswers = {qpath("b/pusty.cfg")};
    click("exportComtrade");
    ASSERT_EQ(mPlatform.boxes.size(), 1u);
    EXPECT_TRUE(mPlatform.boxes[0].text.contains(QString::fromUtf8("plik CFG nadpisałby szablon")))
        << mPlatform.boxes[0].text.toStdString();
    EXPECT_FALSE(std::filesystem::exists(path("b/pusty.dat")));
}

} // namespace
