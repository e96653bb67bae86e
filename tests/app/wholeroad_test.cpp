// One run from the title window to "Koniec", offscreen, with the dialogs
// answered by FakePlatform; and the module step after a failed conversion.

#include "app/startup.h"
#include "results/unit3.h"

#include "common/ui/memotext.h"
#include "common/ui/wizard.h"
#include "tests/support/child.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/qtscratchfolder.h"
#include "tests/support/resultstext.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

const QString kBatchRunner = QStringLiteral("C:\\Program Files\\SESSoftware 2006\\Sesbat.exe");

const std::string kInputFile = "TITLE  PRZYKLAD\r\n"
                               "      EXTRACT,CONDUCTOR-GPR,,,\r\n"
                               "ENDPROGRAM\r\n";
const std::string kRewrittenInput = "TITLE  PRZYKLAD\r\n"
                                    "      EXTRACT,CONDUCTOR-GPR,,,12,12\r\n"
                                    "      EXTRACT,CONDUCTOR-GPR,,,15,15\r\n"
                                    "ENDPROGRAM\r\n";

// First block: the marker line, four values, then five lines up to the
// second marker, so that the block ends on the last value.
const std::string kResultsFile =
    joinLines({" FFTSES RESULTS", kMarker, valueLine("     1200"), valueLine("   -850.5"),
               valueLine("  31000.0"), valueLine("    427.5"), " END OF SERIES", "",
               " TIME       VALUE", " ----       -----", "", kMarker, valueLine("     2000")});
// A first value that is no integer: the conversion fails before writing.
const std::string kBrokenResultsFile =
    joinLines({kMarker, valueLine("   1200.5"), "", "", "", "", "", kMarker});

std::string templateLines(int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i)
        text += "-- template line " + std::to_string(i) + "\r\n";
    return text;
}
const std::string kTemplate = templateLines(0, 21);
const std::string kModule = templateLines(0, 19) + "W[1]:=     1200\r\n" + "W[2]:=   -850.5\r\n" +
                            "W[3]:=  31000.0\r\n" + "W[4]:=    427.5\r\n" + templateLines(19, 21);

class WholeRoad : public QtScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        enterFolder();
    }
    void TearDown() override {
        for (auto window = mWindows.rbegin(); window != mWindows.rend(); ++window)
            window->reset();
        ScratchFolderTest::TearDown();
    }

    // The windows as start-up creates them, entered into the wizard.
    void createWindows() { mWindows = createStepWindows(mWizard); }
    TForm3& results() const { return dynamic_cast<TForm3&>(*mWizard.Form3); }

    // Runs `step` once the current event loop (the next modal one, when a
    // click opens it) is running. A failed check in a step stops that step
    // only; the end request below every step lets the run unwind anyway.
    static void later(std::function<void()> step) {
        QTimer::singleShot(0, [step = std::move(step)] { runStep(step); });
    }
    static void click(QWidget& window, const char* name) {
        child<QPushButton>(window, name).click();
    }
    static QPlainTextEdit& memo(QWidget& window, const char* name) {
        return child<QPlainTextEdit>(window, name);
    }
    // Waits inside the results step's loop until its first paint has run
    // the queued conversion (the open dialog has been answered).
    bool waitForConversion(int dialogsBefore) {
        return QTest::qWaitFor(
            [&] {
                return mPlatform.openDialogsShown > dialogsBefore && results().paintCount() > 0;
            },
            5000);
    }

    FakePlatform mPlatform;
    Wizard mWizard{mPlatform};
    StepWindows mWindows;
};

TEST_F(WholeRoad, OneRunFromTheTitleWindowToKoniec) {
    writeFileBytes(path("wejscie/przyklad.ses"), kInputFile);
    writeFileBytes(path("wyniki/FT01.F85"), kResultsFile);
    writeFileBytes(path("wyniki/pusty.mod"), kTemplate);
    createWindows();

    std::vector<std::string> reached;
    later([&] {
        // Title window: "Dalej" opens the input step.
        later([&] {
            reached.push_back("input");
            EXPECT_TRUE(mWizard.Form2->isVisible());
            EXPECT_FALSE(mWizard.Form1->isVisible());
            memo(*mWizard.Form2, "Memo2").setPlainText("12\n15");
            mPlatform.openAnswers.push_back(qpath("wejscie/przyklad.ses"));
            click(*mWizard.Form2, "Button1");
            mPlatform.saveAnswers.push_back(qpath("wejscie/przyklad-punkty.ses"));
            click(*mWizard.Form2, "Button2");
            EXPECT_EQ(readFileBytes(path("wejscie/przyklad-punkty.ses")), kRewrittenInput);

            // Results step: its first paint asks for the results file.
            mPlatform.openAnswers.push_back(qpath("wyniki/FT01.F85"));
            later([&] {
                reached.push_back("results");
                EXPECT_TRUE(waitForConversion(1));
                EXPECT_TRUE(results().hasCharts());
                EXPECT_EQ(readFileBytes(path("wyniki/transit.mod")), kModule);
                EXPECT_TRUE(mPlatform.startedPrograms.empty());

                // Module step: the preview, a copy, and the end.
                later([&] {
                    reached.push_back("module");
                    EXPECT_TRUE(mWizard.Form4->isVisible());
                    EXPECT_EQ(readMemo(memo(*mWizard.Form4, "Memo1")).text(), kModule);
                    mPlatform.saveAnswers.push_back(qpath("kopia.mod"));
                    click(*mWizard.Form4, "Button1");
                    EXPECT_EQ(readFileBytes(path("kopia.mod")), kModule);
                    click(*mWizard.Form4, "Button2");
                });
                click(*mWizard.Form3, "Button1");
                reached.push_back("results returned");
                EXPECT_TRUE(mPlatform.startedPrograms.empty());
            });
            click(*mWizard.Form2, "Button3");
            reached.push_back("input returned");
        });
        click(*mWizard.Form1, "Button1");
        reached.push_back("title returned");
    });
    mWizard.Form1->show();
    const int exitCode = QApplication::exec();

    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(reached, (std::vector<std::string>{"input", "results", "module", "results returned",
                                                 "input returned", "title returned"}));
    EXPECT_EQ(mPlatform.startedPrograms, std::vector<QString>{kBatchRunner});
    EXPECT_TRUE(mPlatform.boxes.empty());
    EXPECT_FALSE(mWizard.Form1->isVisible() || mWizard.Form2->isVisible() ||
                 mWizard.Form3->isVisible() || mWizard.Form4->isVisible());
}

TEST_F(WholeRoad, AfterAFailedConversionTheModuleStepShowsTheEarlierModule) {
    const std::string earlier = "MODEL transit\r\n-- from an earlier run\r\n";
    writeFileBytes(path("wyniki/FT01.F85"), kBrokenResultsFile);
    writeFileBytes(path("wyniki/pusty.mod"), kTemplate);
    writeFileBytes(path("wyniki/transit.mod"), earlier);
    createWindows();

    bool moduleReached = false;
    later([&] {
        EXPECT_TRUE(waitForConversion(0));
        ASSERT_EQ(mPlatform.boxes.size(), 1u);
        EXPECT_EQ(mPlatform.boxes[0].text, "'   1200.5' is not a valid integer value.");
        later([&] {
            moduleReached = true;
            EXPECT_EQ(readMemo(memo(*mWizard.Form4, "Memo1")).text(), earlier);
            click(*mWizard.Form4, "Button2");
        });
        click(*mWizard.Form3, "Button1");
    });
    mPlatform.openAnswers.push_back(qpath("wyniki/FT01.F85"));
    mWizard.Form3->ShowModal();

    EXPECT_TRUE(moduleReached);
    EXPECT_EQ(readFileBytes(path("wyniki/transit.mod")), earlier);
    EXPECT_EQ(mPlatform.boxes.size(), 1u);
}

} // namespace
