/*
 * Drives the TForm2 window through its named buttons and boxes, while FakePlatform answers the
 * file dialogs and records message boxes and started programs. A test fills the memos with raw
 * bytes, clicks, and compares the memo bytes, the flags pointsEntered and inputLoaded and the
 * recorded boxes. Button1 loads and rewrites, Button2 saves, and Button3 goes on to the results
 * step and the batch runner. The flags last from one click to the next, so reachFlags sets up a
 * wanted pair by clicks and then wipes the traces of doing so.
 */
#include "input/unit2.h"

#include "common/linelist.h"
#include "common/ui/memotext.h"
#include "common/ui/wizard.h"
#include "tests/support/child.h"
#include "tests/support/childprocess.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/scratchfolder.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string P = "      EXTRACT,CONDUCTOR-GPR,,,";

class Form2Test : public ScratchFolderTest {
protected:
    // The wizard reaches its steps through these pointers, so they must be set before a click on
    // Button3 can move from form to form3.
    Form2Test() {
        wizard.Form2 = &form;
        wizard.Form3 = &form3;
    }

    QPlainTextEdit& memo(const char* name) {
        return child<QPlainTextEdit>(form, QString::fromLatin1(name));
    }
    // Goes through LineList and writeMemo instead of setting the widget's text directly, so that
    // bytes which are not valid UTF-8, such as a lone 0xB3, reach the box the way the window's own
    // code puts them there.
    void setMemo(const char* name, std::string_view bytes) {
        LineList lines;
        lines.setText(bytes);
        writeMemo(memo(name), lines);
    }
    // Copies the text while the temporary list from readMemo still exists.
    std::string memoBytes(const char* name) { return std::string(readMemo(memo(name)).text()); }

    // The one box shown: the step's own "BŁĄD" message box over the window.
    void expectOnlyErrorMessage(const QString& text) {
        // Guards the index below. A failed ASSERT leaves only this helper, and the calling test
        // runs on.
        ASSERT_EQ(platform.boxes.size(), 1u);
        EXPECT_EQ(platform.boxes[0].kind, FakePlatform::Box::Message);
        EXPECT_EQ(platform.boxes[0].text, text);
        EXPECT_EQ(platform.boxes[0].caption, QStringLiteral("BŁĄD"));
        EXPECT_EQ(platform.boxes[0].owner, &form);
    }
    // The handler runs inside click(), so its effects can be checked as soon as this returns.
    void click(const char* button) {
        child<QPushButton>(form, QString::fromLatin1(button)).click();
    }
    // The answer has to be queued first, because the dialog opens and ends within the click. A
    // click on Button1 with nothing queued counts as a cancelled dialog.
    void load(const std::string& file) {
        platform.openAnswers.push_back(QString::fromStdString(file));
        click("Button1");
    }
    // Brings PointsEntered and InputLoaded where a case needs them through the
    // window's own buttons, then empties both boxes and forgets the boxes
    // and dialogs that this took.
    void reachFlags(bool pointsEntered, bool inputLoaded) {
        // The order of the four steps matters. Setting InputLoaded also sets PointsEntered, so the
        // points are put right afterwards. For (false, true) on a fresh window, the first step
        // sets both flags and the last clears PointsEntered alone; for (true, false), only the
        // third step acts.
        if (inputLoaded && !form.inputLoaded()) {
            // A load whose dialog is cancelled sets both.
            setMemo("Memo2", "1");
            click("Button1");
        }
        if (!inputLoaded && form.inputLoaded()) {
            // A refused "Dalej" clears InputLoaded.
            setMemo("Memo2", "");
            // The load without points clears PointsEntered, which makes the click on Button3 a
            // refused one. With both flags set it would enter the results step instead.
            click("Button1");
            click("Button3");
        }
        if (pointsEntered && !form.pointsEntered()) {
            // A load whose file cannot be opened sets PointsEntered only.
            setMemo("Memo2", "1");
            load(path("missing.f05"));
        }
        if (!pointsEntered && form.pointsEntered()) {
            // A load without points clears PointsEntered.
            setMemo("Memo2", "");
            click("Button1");
        }
        // Checked before the record is wiped, so a change in how the buttons set the flags shows
        // up here and not as a puzzling failure later.
        EXPECT_EQ(form.pointsEntered(), pointsEntered);
        EXPECT_EQ(form.inputLoaded(), inputLoaded);
        setMemo("Memo1", "");
        setMemo("Memo2", "");
        // The tests count boxes and open dialogs from zero after this. The save dialogs need no
        // reset, since nothing above clicks Button2.
        platform.boxes.clear();
        platform.openDialogsShown = 0;
    }

    // Declared in the order of use: the wizard is built on the platform and both windows on the
    // wizard. Members are destroyed in reverse, so the windows go first.
    FakePlatform platform;
    Wizard wizard{platform};
    TForm2 form{wizard};
    StepWindow form3{wizard};
};

TEST_F(Form2Test, DeclaredLayout) {
    // Fonts and the picture are finished on the first show.
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tworzenie pliku wejściowego FFTSES"));
    EXPECT_EQ(form.size(), QSize(560, 437));
    struct Control {
        const char* name;
        QRect geometry;
        const char* text;
    };
    // The memos have a null text because only labels and buttons are compared by text. Image1 is a
    // label too and must have an empty one.
    const Control controls[] = {
        {"Label1", {408, 24, 111, 13}, "Wpisz numery punktów"},
        {"Label2", {128, 24, 150, 13}, "Podgląd struktury wewnętrznej"},
        {"Image1", {408, 320, 127, 94}, ""},
        {"Memo1", {16, 43, 369, 377}, nullptr},
        {"Button1", {408, 136, 112, 25}, "Załaduj plik FFTSES"},
        {"Memo2", {408, 48, 112, 65}, nullptr},
        {"Button2", {408, 192, 111, 25}, "Zapisz plik FFTSES"},
        {"Button3", {408, 248, 111, 25}, "Dalej"},
    };
    for (const Control& c : controls) {
        // Looked up as a plain QWidget, since the table mixes labels, buttons and memos; the casts
        // below then pick the text check that fits.
        auto* w = form.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->geometry(), c.geometry) << c.name;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(label->text(), QString::fromUtf8(c.text)) << c.name;
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(button->text(), QString::fromUtf8(c.text)) << c.name;
        }
    }
    for (const char* name : {"Memo1", "Memo2"}) {
        EXPECT_EQ(memo(name).lineWrapMode(), QPlainTextEdit::WidgetWidth);
        EXPECT_EQ(memo(name).verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(memo(name).horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_FALSE(memo(name).isReadOnly());
    }
    // Tab order: Memo1, Button1, Memo2, Button2, Button3.
    QStringList order;
    QWidget* w = &memo("Memo1");
    // The focus chain is a ring that also runs through the inner widgets of the memos. Only direct
    // children of the form that accept focus are kept, and the walk ends when it is back at Memo1.
    do {
        if (w->parentWidget() == &form && w->focusPolicy() != Qt::NoFocus)
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != &memo("Memo1"));
    EXPECT_EQ(order, QStringList({"Memo1", "Button1", "Memo2", "Button2", "Button3"}));
    const QLabel& picture = child<QLabel>(form, QStringLiteral("Image1"));
    // The picture is 23 pixels narrower than its 127-pixel label, so the alignment decides where
    // it sits.
    EXPECT_EQ(picture.pixmap().size(), QSize(104, 94));
    EXPECT_EQ(picture.alignment(), Qt::AlignCenter);
}

TEST_F(Form2Test, StartsWithEmptyBoxesAndClearFlags) {
    EXPECT_EQ(memoBytes("Memo1"), "");
    EXPECT_EQ(memoBytes("Memo2"), "");
    EXPECT_FALSE(form.pointsEntered());
    EXPECT_FALSE(form.inputLoaded());
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(Form2Test, LoadRewritesTheWorkedExampleByteForByte) {
    writeFileBytes(path("input.f05"), "L0\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\n"
                                      "EXTRACT,CONDUCTOR-GPR,,,\r\nL8\r\n");
    setMemo("Memo2", "12\r\n15");
    load(path("input.f05"));

    EXPECT_EQ(memoBytes("Memo1"), "L0\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\n"
                                  "      EXTRACT,CONDUCTOR-GPR,,,12,12\r\n"
                                  "      EXTRACT,CONDUCTOR-GPR,,,15,15\r\nL8\r\n");
    EXPECT_TRUE(form.pointsEntered());
    EXPECT_TRUE(form.inputLoaded());
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(Form2Test, LoadWithoutPointsShowsOnlyItsBox) {
    // PointsEntered starts out set, so finding it clear afterwards proves that the refused load
    // cleared it.
    reachFlags(true, false);
    setMemo("Memo1", "kept\r\n");
    click("Button1");

    expectOnlyErrorMessage(QStringLiteral("Nie wprowadziłeś numerów punktów !"));
    EXPECT_EQ(platform.openDialogsShown, 0);
    EXPECT_FALSE(form.pointsEntered());
    EXPECT_FALSE(form.inputLoaded());
    EXPECT_EQ(memoBytes("Memo1"), "kept\r\n");
}

// A cancelled dialog does not stop the rewrite: it works on whatever Memo1 holds, here nothing. An
// empty text is no missing command, so no notice appears.
TEST_F(Form2Test, CancelledDialogOnAFreshWindowLeavesJustTheExtractionLines) {
    setMemo("Memo2", "3\r\n4\r\n");
    click("Button1");

    EXPECT_EQ(platform.openDialogsShown, 1);
    EXPECT_EQ(memoBytes("Memo1"), P + "3,3\r\n" + P + "4,4\r\n");
    EXPECT_TRUE(form.inputLoaded());
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(Form2Test, RepeatedLoadWithoutAFileReplacesTheFirstLineOfTheLastRun) {
    writeFileBytes(path("input.f05"), "A\r\nEXTRACT,CONDUCTOR-GPR,,,\r\nB");
    setMemo("Memo2", "1\r\n2");
    load(path("input.f05"));
    setMemo("Memo2", "7");
    click("Button1");

    EXPECT_EQ(memoBytes("Memo1"), "A\r\n" + P + "7,7\r\n" + P + "2,2\r\nB");
}

// The three breaks make three points, the last two empty. They reach the rewrite only if the memo
// gives back its trailing breaks unchanged.
TEST_F(Form2Test, EmptyPointLinesAndTrailingBreaks) {
    setMemo("Memo2", "12\r\n\r\n\r\n");
    click("Button1");
    EXPECT_EQ(memoBytes("Memo1"), P + "12,12\r\n" + P + ",\r\n" + P + ",\r\n");
}

TEST_F(Form2Test, FileWithoutTheCommandKeepsEveryLineAndSaysWhere) {
    writeFileBytes(path("input.f05"), "first\r\nsecond\r\n");
    setMemo("Memo2", "5");
    load(path("input.f05"));

    // The missing command is a notice and not a failure: the lines go on top, the file's own lines
    // stay and InputLoaded is set.
    EXPECT_EQ(memoBytes("Memo1"), P + "5,5\r\nfirst\r\nsecond\r\n");
    EXPECT_TRUE(form.inputLoaded());
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].kind, FakePlatform::Box::Information);
    EXPECT_EQ(platform.boxes[0].caption, QStringLiteral("UWAGA"));
    EXPECT_EQ(platform.boxes[0].text,
              QStringLiteral("Nie znaleziono polecenia EXTRACT,CONDUCTOR-GPR,,, – polecenia dla "
                             "punktów wstawiono na początku pliku."));
    EXPECT_EQ(platform.boxes[0].owner, &form);
}

TEST_F(Form2Test, RawBytesSurviveLoadAndSave) {
    std::string high;
    // Every byte from 0x80 to 0xFF goes into one line, so a conversion that loses or merges any of
    // them changes the result.
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        high += static_cast<char>(byte);
    std::string file = "A\r" + high + "\rEXTRACT,CONDUCTOR-GPR,,,\rB\r";
    // The length of 10 is given because the literal would otherwise end at its zero byte. The
    // loaded text ends there too: "tail" stays and "after" is dropped, while each lone CR becomes
    // CR LF.
    file += std::string("tail\0after", 10);
    writeFileBytes(path("input.f05"), file);
    setMemo("Memo2", "9");
    load(path("input.f05"));

    const std::string expected = "A\r\n" + high + "\r\n" + P + "9,9\r\nB\r\ntail";
    EXPECT_EQ(memoBytes("Memo1"), expected);

    platform.saveAnswers.push_back(QString::fromStdString(path("output.f05")));
    click("Button2");
    EXPECT_EQ(readFileBytes(path("output.f05")), expected);
    // Looks at error boxes only.
    EXPECT_TRUE(platform.boxesOf(FakePlatform::Box::Error).empty());

    // Loading the saved file again gives the same bytes.
    LineList reloaded;
    reloaded.loadFromFile(path("output.f05"));
    EXPECT_EQ(reloaded.text(), expected);
}

TEST_F(Form2Test, SaveWritesTheUsersEdits) {
    setMemo("Memo2", "1");
    click("Button1");
    // The byte 0xB3 is not valid UTF-8 on its own, and the last line has no break; the file must
    // show both unchanged.
    setMemo("Memo1", "edited \xB3\r\nno final break");
    platform.saveAnswers.push_back(QString::fromStdString(path("out.f05")));
    click("Button2");
    EXPECT_EQ(readFileBytes(path("out.f05")), "edited \xB3\r\nno final break");
}

TEST_F(Form2Test, SaveBeforeALoadIsRefused) {
    click("Button2");
    expectOnlyErrorMessage(QStringLiteral("Nie wczytałeś pliku !"));
    // The refusal comes before the dialog, so the user is not asked for a name in vain.
    EXPECT_EQ(platform.saveDialogsShown, 0);
}

TEST_F(Form2Test, CancelledSaveWritesNothing) {
    reachFlags(true, true);
    click("Button2");
    EXPECT_EQ(platform.saveDialogsShown, 1);
    // Setting the flags wrote no file, so anything in the folder, even an empty one, would come
    // from the cancelled save.
    EXPECT_TRUE(fs::is_empty(mDir));
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(Form2Test, UnreadableInputFileShowsTheErrorAndChangesNothingElse) {
    fs::create_directory(mDir / "folder");
    struct Case {
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {path("missing.f05"),
         "Cannot open file \"" + path("missing.f05") + "\". No such file or directory."},
        {path("folder"), "Cannot open file \"" + path("folder") + "\". Is a directory."},
    };
    for (const Case& c : cases) {
        // Needed in each round, because the failed load of the round before has left PointsEntered
        // set.
        reachFlags(false, false);
        // The kept text contains a command on purpose: if the failed load still ran the rewrite,
        // this line would be replaced.
        setMemo("Memo1", "kept\r\nEXTRACT,CONDUCTOR-GPR,,,\r\n");
        setMemo("Memo2", "1");
        load(c.file);

        ASSERT_EQ(platform.boxes.size(), 1u) << c.file;
        EXPECT_EQ(platform.boxes[0].kind, FakePlatform::Box::Error);
        EXPECT_EQ(platform.boxes[0].text.toStdString(), c.message);
        // The points are accepted before the file is opened, so this flag is set although the load
        // fails.
        EXPECT_TRUE(form.pointsEntered());
        EXPECT_FALSE(form.inputLoaded());
        EXPECT_EQ(memoBytes("Memo1"), "kept\r\nEXTRACT,CONDUCTOR-GPR,,,\r\n");
    }
}

TEST_F(Form2Test, UncreatableSaveTargetShowsTheError) {
    reachFlags(true, true);
    setMemo("Memo1", "text\r\n");
    // The missing part is the folder, which the save does not create; the text stays in the memo,
    // so the user's work is not lost.
    const std::string target = path("no-such-folder/out.f05");
    platform.saveAnswers.push_back(QString::fromStdString(target));
    click("Button2");

    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].kind, FakePlatform::Box::Error);
    EXPECT_EQ(platform.boxes[0].text.toStdString(),
              "Cannot create file \"" + target + "\". No such file or directory.");
    EXPECT_EQ(memoBytes("Memo1"), "text\r\n");
}

struct FlagCase {
    const char* name;
    bool pointsEntered;
    bool inputLoaded;
};

// Form2Test is already a googletest fixture, so only the parameter interface is added.
// TestWithParam would bring in a second testing::Test base.
class Form2NextTest : public Form2Test, public testing::WithParamInterface<FlagCase> {};

TEST_P(Form2NextTest, RefusedUnlessBothFlagsAreSet) {
    const FlagCase& c = GetParam();
    reachFlags(c.pointsEntered, c.inputLoaded);
    // Shown first, because a window that was never visible could not prove that the refusal kept
    // it open.
    form.show();
    click("Button3");

    expectOnlyErrorMessage(QStringLiteral("Nie zapisałeś pliku  !"));
    EXPECT_EQ(form.pointsEntered(), c.pointsEntered);
    // A refusal clears InputLoaded even where it was set, as in OnlyInput, but leaves
    // PointsEntered alone, so another load is needed before going on.
    EXPECT_FALSE(form.inputLoaded());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form3.isVisible());
    EXPECT_TRUE(platform.startedPrograms.empty());
}

// The fourth pair, both flags set, is the accepted one and has its own test below.
INSTANTIATE_TEST_SUITE_P(Flags, Form2NextTest,
                         testing::Values(FlagCase{"NeitherSet", false, false},
                                         FlagCase{"OnlyPoints", true, false},
                                         FlagCase{"OnlyInput", false, true}),
                         [](const testing::TestParamInfo<FlagCase>& info) {
                             return info.param.name;
                         });

TEST_F(Form2Test, NextRunsTheResultsStepThenStartsTheBatchRunner) {
    reachFlags(true, true);
    form.show();
    bool checked = false;
    // The click on Button3 returns only after the results step has ended, so the checks made
    // during that step run from a timer armed beforehand. Closing form3 there ends the step;
    // without it the click would not come back.
    QTimer::singleShot(0, &form3, [&] {
        checked = true;
        EXPECT_FALSE(form.isVisible());
        EXPECT_TRUE(form3.isVisible());
        EXPECT_TRUE(platform.startedPrograms.empty()) << "started before the results step ended";
        form3.close();
    });
    click("Button3");

    // Fails the test if the timer never fired, in which case none of the checks inside it would
    // have run.
    EXPECT_TRUE(checked);
    ASSERT_EQ(platform.startedPrograms.size(), 1u);
    EXPECT_EQ(platform.startedPrograms[0],
              QStringLiteral("C:\\Program Files\\SESSoftware 2006\\Sesbat.exe"));
    EXPECT_TRUE(platform.boxes.empty());
}

#if !defined(__SANITIZE_ADDRESS__)
// The process's address space now, in bytes.
std::size_t addressSpaceInUse() {
    // The first number in statm is the total size of the address space in pages, hence the
    // multiplication by the page size.
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Left out under AddressSanitizer, which reserves a huge address range of its own and cannot work
// under such a limit.
TEST_F(Form2Test, ALoadThatRunsOutOfMemoryLeavesTheBoxesAndTheFlagAsTheyWere) {
    // A file that fits in memory but whose text the box cannot also take.
    const std::size_t size = std::size_t{96} << 20;
    std::string line(4000, 'A');
    line += "\r\n";
    std::string big;
    big.reserve(size + line.size());
    while (big.size() < size)
        big += line;
    writeFileBytes(path("big.f05"), big);
    big = std::string();

    // The limit holds for the whole process, so it is set in a child and the outcome comes back as
    // text.
    const std::string report = inChildProcess([&] {
        // Leaves 240 MiB on top of what the child uses already, two and a half times the 96 MiB
        // file.
        const rlim_t limit = addressSpaceInUse() + size * 5 / 2;
        const rlimit cap{limit, limit};
        ::setrlimit(RLIMIT_AS, &cap);
        std::string outcome;
        // Run with InputLoaded clear and then set, because the failed load must keep either value;
        // a single round could not tell keeping the flag from clearing it.
        for (const bool loadedBefore : {false, true}) {
            reachFlags(true, loadedBefore);
            setMemo("Memo1", "earlier text\r\n");
            setMemo("Memo2", "1\r\n2");
            load(path("big.f05"));
            // All box texts are joined, so a second box would alter the report as well.
            for (const FakePlatform::Box& box : platform.boxes)
                outcome += box.text.toStdString() + " | ";
            outcome += std::string(form.inputLoaded() ? "loaded" : "not loaded") + " | " +
                       memoBytes("Memo1") + memoBytes("Memo2") + "\n";
        }
        return outcome;
    });
    EXPECT_EQ(report, "Out of memory. | not loaded | earlier text\r\n1\r\n2\n"
                      "Out of memory. | loaded | earlier text\r\n1\r\n2\n");
}
#endif

} // namespace
