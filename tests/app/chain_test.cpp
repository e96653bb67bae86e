/*
 * Runs the chain of wizard windows in real nested modal loops and checks how it unwinds. A click
 * on Form1 opens Form2, and scripts given to whenShown act in each window once it is on show,
 * opening the next one or closing. Each hand-over blocks inside ShowModal until the later window's
 * loop has ended, so the code after it runs innermost first. FakePlatform records the boxes and
 * started programs instead of showing or starting them, and the tests compare those records after
 * the message loop has returned.
 */
#include "app/startup.h"
#include "app/unit1.h"
#include "common/ui/errorbox.h"
#include "common/ui/wizard.h"
#include "common/usererror.h"
#include "tests/support/child.h"
#include "tests/support/eventscript.h"
#include "tests/support/fakeplatform.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const QString kBatchRunner = QStringLiteral("C:\\Program Files\\SESSoftware 2006\\Sesbat.exe");

// Form1 as built, and bare windows 2 to 4 whose hand-over follows the
// step table: "Dalej" of Form2 runs Form3 and then starts the batch runner,
// "Dalej" of Form3 runs Form4.
class ChainTest : public testing::Test {
protected:
    ChainTest()
        : wizard{platform}
        , form2(wizard)
        , form3(wizard)
        , form4(wizard) {
        form1 = std::make_unique<TForm1>(wizard);
        // The wizard gets plain pointers; the fixture keeps the windows alive.
        wizard.Form1 = form1.get();
        wizard.Form2 = &form2;
        wizard.Form3 = &form3;
        wizard.Form4 = &form4;
    }

    // The runner starts only after Form3's loop has ended, however it ended, so closing Form3 by
    // its window control still starts it.
    void form2Next() {
        form2.hide();
        form3.ShowModal();
        note("Form3 loop ended");
        platform.startProgram(kBatchRunner);
    }
    void form3Next() {
        form3.hide();
        form4.ShowModal();
        note("Form4 loop ended");
    }
    // Which loops are still open when something happens, innermost last.
    void note(const std::string& what) {
        std::string open;
        for (const StepWindow* w : {wizard.Form2, wizard.Form3, wizard.Form4})
            open += w->isInModalLoop() ? '1' : '0';
        log.push_back(what + " [" + open + "]");
    }
    void pressDalejOnForm1() {
        QTest::mouseClick(&child<QPushButton>(*form1, "Button1"), Qt::LeftButton);
    }
    void startRun(std::function<void()> script) {
        form1->show();
        runMessageLoop(std::move(script));
    }
    void expectEverythingClosed() const {
        for (const StepWindow* w : {wizard.Form1, wizard.Form2, wizard.Form3, wizard.Form4}) {
            EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString();
            EXPECT_FALSE(w->isInModalLoop()) << w->windowTitle().toStdString();
        }
    }

    // The order matters: the wizard is built on the platform and the windows on the wizard, and
    // destruction runs the other way round.
    FakePlatform platform;
    Wizard wizard;
    std::unique_ptr<TForm1> form1;
    StepWindow form2;
    StepWindow form3;
    StepWindow form4;
    std::vector<std::string> log;
};

TEST_F(ChainTest, DalejHidesTheTitleWindowAndShowsForm2Modally) {
    // The expectations sit in a callback, so without this flag the test would pass even if Form2
    // never appeared.
    bool checked = false;
    whenShown(form2, [&] {
        EXPECT_FALSE(form1->isVisible());
        for (const char* name : {"Label1", "Label2", "Label3", "Button1", "Image1"}) {
            auto* control = form1->findChild<QWidget*>(name);
            ASSERT_NE(control, nullptr) << name;
            // A child of a hidden window is never visible, so isVisible() would prove nothing
            // here; isHidden() is true only if the control itself was hidden.
            EXPECT_TRUE(control->isHidden()) << name;
        }
        EXPECT_TRUE(form2.isVisible());
        EXPECT_TRUE(form2.isInModalLoop());
        EXPECT_EQ(form2.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(QApplication::activeModalWidget(), &form2);
        checked = true;
        // Ends Form2's modal loop, so that the run can finish.
        form2.close();
    });
    startRun([&] { pressDalejOnForm1(); });
    EXPECT_TRUE(checked);
    expectEverythingClosed();
}

// The end is requested with all three loops open, and each hand-over still runs the code after its
// ShowModal, which is why the runner starts, and only once.
TEST_F(ChainTest, EndFromTheLastWindowUnwindsInnermostFirstAndStartsTheRunnerOnce) {
    whenShown(form2, [&] { form2Next(); });
    whenShown(form3, [&] { form3Next(); });
    whenShown(form4, [&] {
        note("Koniec");
        requestApplicationEnd();
    });
    platform.onBox = [](const FakePlatform::Box& box) {
        ADD_FAILURE() << "unexpected box: " << box.text.toStdString();
    };
    startRun([&] { pressDalejOnForm1(); });

    // The loops close from the right: all three are open at "Koniec", then Form4's has gone, then
    // Form3's, while Form2's is still open around its hand-over.
    const std::vector<std::string> expected = {"Koniec [111]", "Form4 loop ended [110]",
                                               "Form3 loop ended [100]"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(platform.startedPrograms, std::vector<QString>{kBatchRunner});
    expectEverythingClosed();
}

struct CloseCase {
    const char* name;
    int window; // 1..4: the window whose close control is used
    // None when Form1 or Form2 is closed, as form2Next never runs; one from Form3 on, where its
    // ShowModal returns and the start follows.
    int runnerStarts;
};

// GoogleTest finds this by its name and prints the case's name instead of its raw bytes.
void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.name;
}

class CloseControlTest : public ChainTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseControlTest, EndsTheRun) {
    const CloseCase& c = GetParam();
    StepWindow* windows[] = {form1.get(), &form2, &form3, &form4};
    StepWindow* closing = windows[c.window - 1];
    // Only windows the case reaches get a script: each one before the closing window hands over,
    // and the closing one closes. For window 3, Form2 runs form2Next and Form3 closes. The casts
    // to void give both branches of the conditional the same type, as close() returns a bool.
    if (c.window >= 2)
        whenShown(form2, [&] { c.window == 2 ? (void)form2.close() : form2Next(); });
    if (c.window >= 3)
        whenShown(form3, [&] { c.window == 3 ? (void)form3.close() : form3Next(); });
    if (c.window == 4)
        whenShown(form4, [&] { form4.close(); });

    startRun([&] { c.window == 1 ? (void)closing->close() : pressDalejOnForm1(); });

    EXPECT_EQ(static_cast<int>(platform.startedPrograms.size()), c.runnerStarts);
    expectEverythingClosed();
}

INSTANTIATE_TEST_SUITE_P(EveryStep, CloseControlTest,
                         testing::Values(CloseCase{"Form1", 1, 0}, CloseCase{"Form2", 2, 0},
                                         CloseCase{"Form3", 3, 1}, CloseCase{"Form4", 4, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both errors are thrown inside Form2's modal loop: guarded must turn each into a box and return,
// leaving the loop running.
TEST_F(ChainTest, AFailingHandlerShowsTheErrorBoxAndTheStepGoesOn) {
    bool restRan = false;
    bool stillModal = false;
    whenShown(form2, [&] {
        guarded(platform, [&] {
            throw UserError("Cannot open file \"/nowhere/a.txt\". No such file or directory");
            // Stays unreached, which shows that the throw abandons the rest of the handler.
            restRan = true;
        });
        guarded(platform, [] { throw UserError("Stream write error."); });
        // A zero timer fires only once control is back in the event loop, so this looks at Form2
        // after the failing handler has finished.
        QTimer::singleShot(0, &form2, [&] {
            stillModal = form2.isVisible() && form2.isInModalLoop();
            form2.close();
        });
    });
    startRun([&] { pressDalejOnForm1(); });

    ASSERT_EQ(platform.boxes.size(), 2u);
    const auto& first = platform.boxes[0];
    EXPECT_EQ(first.kind, FakePlatform::Box::Error);
    // The thrown text has no final dot and the box adds one; the second message brings its own and
    // gets no other.
    EXPECT_EQ(first.text, "Cannot open file \"/nowhere/a.txt\". No such file or directory.");
    EXPECT_EQ(first.caption, "app_tests"); // the program file "app_tests"
    EXPECT_EQ(first.owner, &form2);
    EXPECT_EQ(platform.boxes[1].text, "Stream write error.");
    EXPECT_FALSE(restRan);
    EXPECT_TRUE(stillModal);
    expectEverythingClosed();
}

// The array returned and the wizard's pointers must name the same windows, in step order.
TEST(StartUp, CreatesTheFourStepWindowsHidden) {
    FakePlatform platform;
    Wizard wizard{platform};
    const StepWindows windows = createStepWindows(wizard);

    ASSERT_NE(dynamic_cast<TForm1*>(wizard.Form1), nullptr);
    const StepWindow* inWizard[] = {wizard.Form1, wizard.Form2, wizard.Form3, wizard.Form4};
    // Captions are compared exactly, including the two spaces before "FT*.F85".
    const struct {
        const char* caption;
        QSize client;
    } declared[] = {
        {"Velunor", {557, 290}},
        {"Tworzenie pliku wejściowego FFTSES", {560, 437}},
        {"Wskaż plik wyników obliczeń programu FFTSES o nazwie  FT*.F85", {510, 463}},
        {"Moduł gotowy do wykorzystania", {636, 446}},
    };
    for (int i = 0; i < 4; ++i) {
        // Counts from 1, so that a failure names the window by its step number.
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(windows[i].get(), inWizard[i]);
        EXPECT_EQ(inWizard[i]->windowTitle(), QString::fromUtf8(declared[i].caption));
        EXPECT_EQ(inWizard[i]->size(), declared[i].client);
        EXPECT_TRUE(inWizard[i]->isWindow());
        EXPECT_FALSE(inWizard[i]->isVisible());
    }
    EXPECT_TRUE(platform.boxes.empty());
}

} // namespace
