// One run from the title window to "Koniec", offscreen, with the dialogs
// answered by FakePlatform; and the module step after a failed conversion.

#include "app/unit1.h"
#include "input/unit2.h"
#include "module/unit4.h"
#include "results/unit3.h"

#include "common/ui/memotext.h"
#include "common/ui/wizard.h"
#include "tests/support/fakeplatform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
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

// A results line whose value field (positions 26-34) is `field`, right-aligned.
std::string valueLine(const std::string& field) {
    return "   1.0000E-06" + std::string(12, ' ') + std::string(9 - field.size(), ' ') + field +
           "\r\n";
}

// First block: the marker line, four values, then five lines up to the
// second marker, so that the block ends on the last value.
const std::string kResultsFile = " FFTSES RESULTS\r\n POINT      1   \r\n" + valueLine("1200") +
                                 valueLine("-850.5") + valueLine("31000.0") + valueLine("427.5") +
                                 " END OF SERIES\r\n\r\n TIME       VALUE\r\n ----       -----\r\n"
                                 "\r\n POINT      1   \r\n" +
                                 valueLine("2000");
// A first value that is no integer: the conversion fails before writing.
const std::string kBrokenResultsFile =
    " POINT      1   \r\n" + valueLine("1200.5") + "\r\n\r\n\r\n\r\n\r\n POINT      1   \r\n";

std::string templateLines(int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i)
        text += "-- template line " + std::to_string(i) + "\r\n";
    return text;
}
const std::string kTemplate = templateLines(0, 21);
const std::string kModule = templateLines(0, 19) + "W[1]:=     1200\r\n" + "W[2]:=   -850.5\r\n" +
                            "W[3]:=  31000.0\r\n" + "W[4]:=    427.5\r\n" + templateLines(19, 21);

class WholeRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        mPrevious = QDir::currentPath();
        ASSERT_TRUE(QDir(mDir.path()).mkpath("wejscie"));
        ASSERT_TRUE(QDir(mDir.path()).mkpath("wyniki"));
        ASSERT_TRUE(QDir::setCurrent(mDir.path()));
    }
    void TearDown() override {
        mForm4.reset();
        mForm3.reset();
        mForm2.reset();
        mForm1.reset();
        QDir::setCurrent(mPrevious);
    }

    // The windows in the start-up order, entered into the wizard.
    void createWindows() {
        mForm1 = std::make_unique<TForm1>(mWizard);
        mWizard.Form1 = mForm1.get();
        mForm2 = std::make_unique<TForm2>(mWizard);
        mWizard.Form2 = mForm2.get();
        mForm3 = std::make_unique<TForm3>(mWizard);
        mWizard.Form3 = mForm3.get();
        mForm4 = std::make_unique<TForm4>(mWizard);
        mWizard.Form4 = mForm4.get();
    }

    QString path(const QString& name) const { return QDir(mDir.path()).filePath(name); }
    void writeFile(const QString& name, const std::string& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
                  static_cast<qint64>(bytes.size()));
    }
    std::string readFile(const QString& name) const {
        QFile file(path(name));
        if (!file.open(QIODevice::ReadOnly))
            return "<missing>";
        return file.readAll().toStdString();
    }

    // Runs `step` once the current event loop (the next modal one, when a
    // click opens it) is running. A failed check in a step stops that step
    // only; the end request below every step lets the run unwind anyway.
    static void later(std::function<void()> step) { QTimer::singleShot(0, std::move(step)); }
    static void click(QWidget& window, const char* name) {
        window.findChild<QPushButton*>(name)->click();
    }
    static QPlainTextEdit& memo(QWidget& window, const char* name) {
        return *window.findChild<QPlainTextEdit*>(name);
    }
    // Waits inside the results step's loop until its first paint has run
    // the queued conversion (the open dialog has been answered).
    bool waitForConversion(int dialogsBefore) {
        return QTest::qWaitFor(
            [&] { return mPlatform.openDialogsShown > dialogsBefore && mForm3->paintCount() > 0; },
            5000);
    }

    FakePlatform mPlatform;
    Wizard mWizard{mPlatform};
    QTemporaryDir mDir;
    QString mPrevious;
    std::unique_ptr<TForm1> mForm1;
    std::unique_ptr<TForm2> mForm2;
    std::unique_ptr<TForm3> mForm3;
    std::unique_ptr<TForm4> mForm4;
};

TEST_F(WholeRoad, OneRunFromTheTitleWindowToKoniec) {
    writeFile("wejscie/przyklad.ses", kInputFile);
    writeFile("wyniki/FT01.F85", kResultsFile);
    writeFile("wyniki/pusty.mod", kTemplate);
    createWindows();

    std::vector<std::string> reached;
    later([&] {
        // Title window: "Dalej" opens the input step.
        later([&] {
            reached.push_back("input");
            EXPECT_TRUE(mForm2->isVisible());
            EXPECT_FALSE(mForm1->isVisible());
            memo(*mForm2, "Memo2").setPlainText("12\n15");
            mPlatform.openAnswers.push_back(path("wejscie/przyklad.ses"));
            click(*mForm2, "Button1");
            mPlatform.saveAnswers.push_back(path("wejscie/przyklad-punkty.ses"));
            click(*mForm2, "Button2");
            EXPECT_EQ(readFile("wejscie/przyklad-punkty.ses"), kRewrittenInput);

            // Results step: its first paint asks for the results file.
            mPlatform.openAnswers.push_back(path("wyniki/FT01.F85"));
            later([&] {
                reached.push_back("results");
                EXPECT_TRUE(waitForConversion(1));
                EXPECT_TRUE(mForm3->hasCharts());
                EXPECT_EQ(readFile("wyniki/transit.mod"), kModule);
                EXPECT_TRUE(mPlatform.startedPrograms.empty());

                // Module step: the preview, a copy, and the end.
                later([&] {
                    reached.push_back("module");
                    EXPECT_TRUE(mForm4->isVisible());
                    EXPECT_EQ(readMemo(memo(*mForm4, "Memo1")).text(), kModule);
                    mPlatform.saveAnswers.push_back(path("kopia.mod"));
                    click(*mForm4, "Button1");
                    EXPECT_EQ(readFile("kopia.mod"), kModule);
                    click(*mForm4, "Button2");
                });
                click(*mForm3, "Button1");
                reached.push_back("results returned");
                EXPECT_TRUE(mPlatform.startedPrograms.empty());
            });
            click(*mForm2, "Button3");
            reached.push_back("input returned");
        });
        click(*mForm1, "Button1");
        reached.push_back("title returned");
    });
    mForm1->show();
    const int exitCode = QApplication::exec();

    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(reached, (std::vector<std::string>{"input", "results", "module", "results returned",
                                                 "input returned", "title returned"}));
    EXPECT_EQ(mPlatform.startedPrograms, std::vector<QString>{kBatchRunner});
    EXPECT_TRUE(mPlatform.boxes.empty());
    EXPECT_FALSE(mForm1->isVisible() || mForm2->isVisible() || mForm3->isVisible() ||
                 mForm4->isVisible());
}

TEST_F(WholeRoad, AfterAFailedConversionTheModuleStepShowsTheEarlierModule) {
    const std::string earlier = "MODEL transit\r\n-- from an earlier run\r\n";
    writeFile("wyniki/FT01.F85", kBrokenResultsFile);
    writeFile("wyniki/pusty.mod", kTemplate);
    writeFile("wyniki/transit.mod", earlier);
    createWindows();

    bool moduleReached = false;
    later([&] {
        EXPECT_TRUE(waitForConversion(0));
        ASSERT_EQ(mPlatform.boxes.size(), 1u);
        EXPECT_EQ(mPlatform.boxes[0].text, "'   1200.5' is not a valid integer value.");
        later([&] {
            moduleReached = true;
            EXPECT_EQ(readMemo(memo(*mForm4, "Memo1")).text(), earlier);
            click(*mForm4, "Button2");
        });
        click(*mForm3, "Button1");
    });
    mPlatform.openAnswers.push_back(path("wyniki/FT01.F85"));
    mForm3->ShowModal();

    EXPECT_TRUE(moduleReached);
    EXPECT_EQ(readFile("wyniki/transit.mod"), earlier);
    EXPECT_EQ(mPlatform.boxes.size(), 1u);
}

} // namespace
