/*
 * Checks the TForm4 window from its layout, through loading, editing and saving transit.mod, to
 * leaving its modal loop. Showing the form is the moment at which transit.mod is read into Memo1;
 * Button1 then writes the memo's text to a name taken from the answers queued in FakePlatform,
 * which also records the boxes and save dialogs that the assertions count. So the files have to be
 * written before the show, and the answer queued before the click. Files are compared as raw
 * Windows-1250 bytes, which covers both the character mapping and the line breaks.
 */
#include "module/unit4.h"

#include "common/ui/memotext.h"
#include "common/ui/wizard.h"
#include "tests/support/child.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/qtscratchfolder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace {

using namespace std::string_literals;

// One module window in a fresh working directory of its own.
class Form4Test : public QtScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        enterFolder();
    }
    void TearDown() override {
        // The fixture's members outlive TearDown, so the window is destroyed by hand before the
        // base class clears up.
        mForm.reset();
        ScratchFolderTest::TearDown();
    }

    // Builds the window on first use and hands back the same one afterwards, so a test can put
    // files in the folder before the window exists.
    TForm4& form() {
        if (!mForm)
            mForm = std::make_unique<TForm4>(mWizard);
        return *mForm;
    }
    QPlainTextEdit& memo() { return child<QPlainTextEdit>(form(), "Memo1"); }
    QPushButton& button(const char* name) { return child<QPushButton>(form(), name); }

    // Shows the window the way the step chain does, minus the modal loop.
    void showForm() {
        form().show();
        QCoreApplication::processEvents();
    }
    // The answer is queued first because click() runs the button's handler before it returns, and
    // the save dialog is answered from that queue. std::nullopt stands for a cancelled dialog.
    void saveAs(const std::optional<QString>& answer) {
        mPlatform.saveAnswers.push_back(answer);
        button("Button1").click();
    }
    // Key presses carrying the characters, as a keyboard layout sends them
    // (QTest's key clicks only know ASCII).
    void typeText(const QString& text) {
        // Goes by UTF-16 unit, so a character outside the Basic Multilingual Plane would arrive as
        // two presses. The key code is unknown, which leaves the event's text as the one thing the
        // editor can insert.
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(&memo(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(&memo(), &release);
        }
    }
    std::vector<FakePlatform::Box> errors() const {
        return mPlatform.boxesOf(FakePlatform::Box::Error);
    }

    // Order matters: the wizard is built from the platform and the window from the wizard, and
    // members are destroyed in reverse.
    FakePlatform mPlatform;
    Wizard mWizard{mPlatform};
    std::unique_ptr<TForm4> mForm;
};

// Bytes that test the mapping: Polish letters of Windows-1250, its five
// unassigned bytes, a lone LF, a lone CR and no break at the end.
const std::string kOddModule =
    "MODEL transit\r\n"
    "-- \xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF \xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF\n"
    "\x81\x83\x88\x90\x98\xA0\xFF\r"
    "W[1]:=    427.5";
// What the memo holds after loading kOddModule. The lone \n after \xAF and the lone \r after \xFF
// have both become \r\n; the last line still ends without a break, and the unassigned bytes \x81
// \x83 \x88 \x90 \x98 come through unchanged.
const std::string kOddModuleHeld =
    "MODEL transit\r\n"
    "-- \xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF \xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF\r\n"
    "\x81\x83\x88\x90\x98\xA0\xFF\r\n"
    "W[1]:=    427.5";

// --- layout ---------------------------------------------------------------

struct ControlCase {
    const char* name;
    QRect box;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ControlCase; a failure then names the control instead of dumping the struct's bytes.
void PrintTo(const ControlCase& c, std::ostream* os) {
    *os << c.name;
}

class Form4Layout : public Form4Test, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(Form4Layout, ControlSitsAtItsDeclaredPlaceWithItsCaption) {
    const ControlCase& c = GetParam();
    const QWidget* control = form().findChild<QWidget*>(c.name);
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_EQ(control->geometry(), c.box);
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
    }
    if (const auto* pushButton = qobject_cast<const QPushButton*>(control)) {
        EXPECT_EQ(pushButton->text(), QString::fromUtf8(c.text));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Form4, Form4Layout,
    ::testing::Values(ControlCase{"Image1", {8, 8, 377, 433}, ""},
                      ControlCase{"Label1", {184, 48, 236, 20}, "Moduł gotowy do wykorzystania "},
                      ControlCase{"Label2", {184, 72, 281, 68}, "EMTP-ATP"},
                      ControlCase{"Label3", {472, 248, 152, 13}, "Podgląd zawartości pliku *.MOD"},
                      ControlCase{"Memo1", {184, 264, 441, 177}, ""},
                      ControlCase{"Button1", {184, 184, 161, 41}, "Zapisz jako"},
                      ControlCase{"Button2", {544, 200, 75, 25}, "Koniec"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Form4Test, WindowHasItsCaptionSizeFontsAndTabOrder) {
    // Fonts and pictures are finished on the first show.
    showForm();
    EXPECT_EQ(form().objectName(), "Form4");
    EXPECT_EQ(form().windowTitle(), QString::fromUtf8("Moduł gotowy do wykorzystania"));
    EXPECT_EQ(form().size(), QSize(636, 446));

    EXPECT_EQ(form().font().family(), "MS Sans Serif");
    EXPECT_EQ(form().font().pixelSize(), 11);
    const QLabel& label2 = child<QLabel>(form(), "Label2");
    EXPECT_EQ(label2.font().family(), "Arial Black");
    EXPECT_EQ(label2.font().pixelSize(), 48);
    EXPECT_TRUE(label2.font().bold());
    EXPECT_EQ(child<QLabel>(form(), "Label1").font().pixelSize(), 16);
    EXPECT_EQ(button("Button1").font().pixelSize(), 13);
    EXPECT_TRUE(button("Button1").font().bold());
    EXPECT_EQ(button("Button2").font().pixelSize(), 11);

    EXPECT_EQ(memo().lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(memo().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo().horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // Tab stops in the window's focus chain, starting from the preview.
    QStringList tabStops;
    // The focus chain is a ring, so the walk ends on coming back to the memo. The parent check
    // leaves out widgets nested inside a control, such as the memo's own viewport.
    QWidget* w = &memo();
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->parentWidget() == &form())
            tabStops << w->objectName();
        w = w->nextInFocusChain();
    } while (w != &memo());
    EXPECT_EQ(tabStops, (QStringList{"Memo1", "Button1", "Button2"}));
}

TEST_F(Form4Test, FlowchartIsScaledWholeToTheTopLeftOfItsBox) {
    showForm();
    const QLabel& image = child<QLabel>(form(), "Image1");
    ASSERT_FALSE(image.pixmap().isNull());
    // The picture keeps its proportions: it fills the box's height of 433 and takes 163 of the 377
    // pixels of width.
    EXPECT_EQ(image.pixmap().size(), QSize(163, 433));
    EXPECT_EQ(image.alignment(), Qt::AlignLeft | Qt::AlignTop);

    // Drawn from the box's corner: the picture's white page fills x < 163,
    // the window's face shows right of it (x = 171 of the window onwards).
    showForm();
    const QImage shot = form().grab().toImage();
    const QColor face = form().palette().color(QPalette::Window);
    // The offset 8 is the box's corner in the window. The samples lie 2 pixels inside the page, at
    // (10, 10), and 2 pixels past its right edge, at x = 173, near the top and near the bottom (y
    // = 438).
    EXPECT_NE(shot.pixelColor(8 + 2, 8 + 2), face);
    EXPECT_EQ(shot.pixelColor(8 + 163 + 2, 8 + 2), face);
    EXPECT_EQ(shot.pixelColor(8 + 163 + 2, 8 + 430), face);
}

// --- preview --------------------------------------------------------------

TEST_F(Form4Test, CreationReadsNothingAndShowLoadsTheModuleFile) {
    writeFileBytes(path("transit.mod"), kOddModule);
    form();
    EXPECT_TRUE(memo().toPlainText().isEmpty());

    showForm();
    EXPECT_TRUE(mPlatform.boxes.empty());
    EXPECT_EQ(readMemo(memo()).text(), kOddModuleHeld);
    // QPlainTextEdit separates lines with '\n' whatever the file used, so section 1 is the second
    // line. This checks the decoded letters, where the check above compares bytes.
    EXPECT_EQ(memo().toPlainText().section('\n', 1, 1),
              QString::fromUtf8("-- ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ"));
}

TEST_F(Form4Test, EveryShowReloadsTheFileAndDropsEarlierText) {
    writeFileBytes(path("transit.mod"), "first run\r\n");
    showForm();
    memo().appendPlainText("typed");
    // show() on a visible window does nothing, so it must be hidden for the next call to count as
    // a new show.
    form().hide();

    writeFileBytes(path("transit.mod"), "second run\r\n");
    showForm();
    EXPECT_EQ(readMemo(memo()).text(), "second run\r\n");
}

struct UnreadableCase {
    const char* name;
    bool folder; // a folder called "transit.mod" instead of no file at all
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
    *os << c.name;
}

class Form4Unreadable : public Form4Test, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(Form4Unreadable, ShowsTheErrorBoxBeforeTheWindowAndLeavesAnEmptyPreview) {
    // A preview of an earlier show must not survive a failed reload.
    writeFileBytes(path("transit.mod"), "earlier\r\n");
    showForm();
    form().hide();
    ASSERT_TRUE(QFile::remove(qpath("transit.mod")));
    if (GetParam().folder) {
        ASSERT_TRUE(QDir().mkdir(qpath("transit.mod")));
    }

    // Starts as true so that a box that never comes up can't pass for one shown before the window.
    bool windowOnScreenDuringBox = true;
    mPlatform.onBox = [this, &windowOnScreenDuringBox](const FakePlatform::Box&) {
        windowOnScreenDuringBox = form().windowHandle() && form().windowHandle()->isVisible();
    };
    showForm();

    ASSERT_EQ(errors().size(), 1u);
    // Both cases share this beginning; the reason that follows is left open except for its closing
    // full stop.
    const QString expected = "Cannot open file \"" + qpath("transit.mod") + "\". ";
    EXPECT_TRUE(errors()[0].text.startsWith(expected)) << errors()[0].text.toStdString();
    EXPECT_TRUE(errors()[0].text.endsWith('.'));
    EXPECT_FALSE(windowOnScreenDuringBox);
    EXPECT_TRUE(form().isVisible());
    EXPECT_TRUE(memo().toPlainText().isEmpty());

    // The window still works: an empty preview saves an empty file.
    saveAs(qpath("copy.mod"));
    // Existence is checked apart from the content, so that a file never written can't pass for an
    // empty one.
    ASSERT_TRUE(std::filesystem::exists(path("copy.mod")));
    EXPECT_EQ(readFileBytes(path("copy.mod")), "");
    EXPECT_EQ(errors().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Form4, Form4Unreadable,
                         ::testing::Values(UnreadableCase{"Missing", false},
                                           UnreadableCase{"Folder", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- save as --------------------------------------------------------------

TEST_F(Form4Test, SaveAsWritesThePreviewByteForByte) {
    writeFileBytes(path("transit.mod"), kOddModule);
    showForm();
    saveAs(qpath("copy.mod"));
    EXPECT_TRUE(mPlatform.boxes.empty());
    // The copy equals what the memo holds, not the source: the lone breaks of kOddModule are
    // written as \r\n.
    EXPECT_EQ(readFileBytes(path("copy.mod")), kOddModuleHeld);
}

TEST_F(Form4Test, SaveAsWritesTheUsersEdits) {
    writeFileBytes(path("transit.mod"), "MODEL transit\r\nENDMODEL\r\n");
    showForm();
    memo().setFocus();
    // Ctrl+Home and then End put the cursor at the end of the first line. Ctrl+End later moves it
    // past the final \r\n, onto an empty last line, so the x is written without a break after it.
    QTest::keyClick(&memo(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&memo(), Qt::Key_End);
    typeText(QString::fromUtf8(" -- źródło €"));
    QTest::keyClick(&memo(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&memo(), "x");

    saveAs(qpath("copy.mod"));
    // In Windows-1250 ź is 9F, ó is F3, ł is B3 and € is 80. The literal is split after \xF3
    // because a hex escape takes in every hex digit that follows, and the d would become part of
    // it.
    EXPECT_EQ(readFileBytes(path("copy.mod")), "MODEL transit -- \x9F"
                                               "r\xF3"
                                               "d\xB3o \x80\r\nENDMODEL\r\nx"s);
}

TEST_F(Form4Test, SavingTwiceToOneNameOverwritesWithoutAQuestion) {
    writeFileBytes(path("transit.mod"), "W[1]:=1\r\n");
    showForm();
    // Longer than what is saved over it, so leftover bytes would show if the file weren't cut to
    // its new length.
    writeFileBytes(path("copy.mod"), "a much longer file that was there before\r\n\r\n\r\n");
    saveAs(qpath("copy.mod"));
    memo().setPlainText("edited");
    saveAs(qpath("copy.mod"));

    EXPECT_EQ(readFileBytes(path("copy.mod")), "edited");
    EXPECT_TRUE(mPlatform.boxes.empty());
    EXPECT_EQ(mPlatform.saveDialogsShown, 2);
}

TEST_F(Form4Test, CancelledSaveWritesNothing) {
    writeFileBytes(path("transit.mod"), "W[1]:=1\r\n");
    showForm();
    saveAs(std::nullopt);
    EXPECT_EQ(mPlatform.saveDialogsShown, 1);
    EXPECT_EQ(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{"transit.mod"});
    EXPECT_TRUE(mPlatform.boxes.empty());
}

TEST_F(Form4Test, UncreatableTargetShowsTheErrorAndChangesNothing) {
    writeFileBytes(path("transit.mod"), "W[1]:=1\r\n");
    showForm();
    ASSERT_TRUE(QDir().mkdir(qpath("folder.mod")));
    // Two ways for a target to fail: its parent folder is missing, or its name already belongs to
    // a folder.
    const QString target = qpath("no such folder/copy.mod");
    saveAs(target);
    saveAs(qpath("folder.mod"));

    ASSERT_EQ(errors().size(), 2u);
    EXPECT_TRUE(errors()[0].text.startsWith("Cannot create file \"" + target + "\". "))
        << errors()[0].text.toStdString();
    EXPECT_TRUE(errors()[1].text.startsWith("Cannot create file \"" + qpath("folder.mod") + "\". "))
        << errors()[1].text.toStdString();
    EXPECT_EQ(readMemo(memo()).text(), "W[1]:=1\r\n");
    EXPECT_EQ(readFileBytes(path("transit.mod")), "W[1]:=1\r\n");
}

// --- end ------------------------------------------------------------------

TEST_F(Form4Test, KoniecEndsTheModalLoop) {
    writeFileBytes(path("transit.mod"), "W[1]:=1\r\n");
    bool clicked = false;
    // Queued before ShowModal(), which doesn't return until the loop ends; the timer fires once
    // that loop is running. The state is noted ahead of the click, since the click ends it.
    QTimer::singleShot(0, &form(), [this, &clicked] {
        clicked = form().isVisible() && form().isInModalLoop();
        button("Button2").click();
    });
    form().ShowModal();
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(form().isVisible());
    EXPECT_TRUE(mPlatform.boxes.empty());
}

} // namespace
