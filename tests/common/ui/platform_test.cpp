/*
 * Checks the desktop side of the platform layer: file dialogs, message boxes and the start of a
 * Windows program through Wine. Dialogs block their caller, so the desktop tests run the call
 * inside a message loop while a timer looks for the modal widget, examines it and closes it. The
 * working directory and the environment belong to the whole process; the fixtures note them before
 * a test, which then compares against them or has them put back. The Wine tests put a shell script
 * in the place of `wine` and read the record it leaves.
 */
#include "common/os/paths.h"
#include "common/ui/filedialogs.h"
#include "common/ui/platform.h"
#include "common/ui/programstart.h"
#include "common/usererror.h"
#include "tests/support/eventscript.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/scratchfolder.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace {

const QString kBatchRunner = QStringLiteral("C:\\Program Files\\SESSoftware 2006\\Sesbat.exe");

// Runs `answer` on the first modal widget that comes up while `call` runs.
template <typename Call> void answerModal(Call&& call, std::function<void(QWidget&)> answer) {
    // A timer is needed because `call` does not return while its dialog is open; the ticks are
    // delivered by the dialog's own event loop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before the answer, which may itself run events: another tick would answer
            // the same widget twice.
            poll.stop();
            answer(*modal);
        }
    });
    poll.start(10);
    // The end request follows the return of `call`, so the loop ends even when no modal widget
    // came up. In that case `answer` never ran, and its checks did not either.
    runMessageLoop([&] {
        call();
        requestApplicationEnd();
    });
}

// Runs `call` and answers the file dialog it opens: `check` looks at the
// dialog, which must be the desktop's own wherever it has one, and the
// dialog then takes `file`.
template <typename Call>
void answerFileDialog(Call&& call, const std::function<void(QFileDialog&)>& check,
                      const QString& file) {
    answerModal(std::forward<Call>(call), [&](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        // ASSERT_NE returns from this lambda only, not from the test that opened the dialog.
        ASSERT_NE(dialog, nullptr);
        check(*dialog);
        EXPECT_FALSE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        dialog->selectFile(file);
        // QFileDialog makes accept() protected, QDialog has it public. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
}

class InTempDir : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        // Noted before the test body, so that a test can tell whether a refused or cancelled
        // dialog left the working directory alone.
        mStartDir = QDir::currentPath();
    }
    QString dir() const { return QString::fromStdString(mDir.string()); }
    QString path(const QString& name) const { return QDir(dir()).filePath(name); }

    QString mStartDir;
};

using FileDialogs = InTempDir;

TEST_F(FileDialogs, AChosenFileMakesItsFolderTheWorkingDirectory) {
    // Only the folder is made: it has to exist to become the working directory, the file in it
    // does not.
    ASSERT_TRUE(QDir(dir()).mkdir("wyniki"));
    FakePlatform platform;
    platform.openAnswers = {path("wyniki/FT01.F85")}; // need not exist
    platform.saveAnswers = {std::nullopt};

    // No answer stands for a cancelled dialog: no name comes back and the working directory stays.
    EXPECT_EQ(runSaveDialog(platform, nullptr), std::nullopt);
    EXPECT_EQ(QDir::currentPath(), mStartDir);

    const auto chosen = runOpenDialog(platform, nullptr);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, QFile::encodeName(path("wyniki/FT01.F85")).toStdString());
    // The system reports the working directory with symbolic links resolved, so the expected path
    // is resolved as well.
    EXPECT_EQ(QDir::currentPath(), QDir(path("wyniki")).canonicalPath());

    // A name relative to the working directory is made whole first.
    platform.saveAnswers = {QStringLiteral("../kopia.mod")};
    // The working directory is now wyniki, so ../kopia.mod lies in the scratch folder itself, and
    // that folder becomes the working directory next.
    const auto saved = runSaveDialog(platform, nullptr);
    ASSERT_TRUE(saved);
    EXPECT_EQ(QDir(QFile::decodeName(saved->c_str())).absolutePath().section('/', -1), "kopia.mod");
    EXPECT_EQ(QDir::currentPath(), QDir(dir()).canonicalPath());
}

// Windows opens a device for CON, AUX, COM1 ... in every folder; elsewhere
// they are names like any other.
TEST_F(FileDialogs, ASaveToADeviceNameIsRefusedWhereTheSystemKeepsThem) {
    FakePlatform platform;
    // Mixed case and an extension do not hide the device: where such names are reserved, the
    // message speaks of COM1.
    platform.saveAnswers = {path("wyniki/Com1.mod")};
    if (os::reservesDeviceNames()) {
        try {
            runSaveDialog(platform, nullptr);
            ADD_FAILURE() << "a device name was taken as a file";
        } catch (const UserError& error) {
            EXPECT_NE(std::string(error.what()).find("urządzenie COM1, a nie plik"),
                      std::string::npos)
                << error.what();
        }
        // The refusal has to come before the change of folder.
        EXPECT_EQ(QDir::currentPath(), mStartDir);
    } else {
        EXPECT_EQ(runSaveDialog(platform, nullptr),
                  QFile::encodeName(path("wyniki/Com1.mod")).toStdString());
    }
}

TEST_F(FileDialogs, DesktopOpenDialogTakesATypedNameOfAMissingFile) {
    DesktopPlatform desktop;
    const QString missing = path("brak.txt");
    std::optional<QString> result;
    answerFileDialog([&] { result = desktop.openFileName(nullptr); },
                     [](QFileDialog& dialog) {
                         EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
                         // AnyFile lets the name of a missing file through; ExistingFile would
                         // keep the dialog open.
                         EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);
                         // With no default suffix a name typed without an extension stays as
                         // typed.
                         EXPECT_TRUE(dialog.defaultSuffix().isEmpty());
                         EXPECT_EQ(dialog.windowTitle(), "Open");
                     },
                     missing);
    EXPECT_EQ(result, missing);
}

TEST_F(FileDialogs, DesktopSaveDialogOverwritesWithoutAsking) {
    const QString existing = path("transit.mod");
    // The file must exist for the test to mean anything: only then could accept() ask about
    // overwriting, and nobody would answer that second box, since the timer has stopped.
    std::ofstream(existing.toStdString()) << "x";
    DesktopPlatform desktop;
    std::optional<QString> result;
    answerFileDialog([&] { result = desktop.saveFileName(nullptr); },
                     [](QFileDialog& dialog) {
                         EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
                         EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
                         EXPECT_TRUE(dialog.defaultSuffix().isEmpty());
                         EXPECT_EQ(dialog.windowTitle(), "Save As");
                     },
                     existing);
    EXPECT_EQ(result, existing);
}

// Windows' own dialog opens in the dialog's directory and takes only the
// name of a selected file: a file offered in another folder than the
// working directory must be given as that folder and, apart, its name.
TEST_F(FileDialogs, ExportDialogOpensInTheFolderOfTheOfferedFile) {
    ASSERT_TRUE(QDir(dir()).mkdir("wyniki"));
    // Makes the working directory differ from the folder of the offered file; otherwise a dialog
    // that ignored that folder would pass too.
    ASSERT_TRUE(QDir::setCurrent(dir()));
    const QString offered = path("wyniki/transit.mod");
    // A whole path is split at its last separator, a bare name gets the working directory, and an
    // empty name gives an empty start.
    EXPECT_EQ(dialogStart(offered), (DialogStart{path("wyniki"), "transit.mod"}));
    EXPECT_EQ(dialogStart("transit.mod"), (DialogStart{QDir::currentPath(), "transit.mod"}));
    EXPECT_EQ(dialogStart(""), DialogStart{});

    DesktopPlatform desktop;
    std::optional<QString> result;
    answerModal(
        [&] {
            result = desktop.exportFileName(nullptr, {QString::fromUtf8("Zapisz moduł"), offered,
                                                      "Moduł EMTP-ATP (*.mod)", "mod"});
        },
        [&](QWidget& modal) {
            auto* dialog = qobject_cast<QFileDialog*>(&modal);
            ASSERT_NE(dialog, nullptr);
            // QFileInfo compares the places the paths lead to, not their spelling.
            EXPECT_EQ(QFileInfo(dialog->directory().absolutePath()), QFileInfo(path("wyniki")));
            EXPECT_EQ(dialog->selectedFiles(), QStringList{QFileInfo(offered).absoluteFilePath()});
            EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Zapisz moduł"));
            EXPECT_EQ(dialog->defaultSuffix(), "mod");
            EXPECT_EQ(dialog->nameFilters(), QStringList{"Moduł EMTP-ATP (*.mod)"});
            // An export asks before it replaces a file.
            EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
            // Nothing was created under the offered name, so the overwrite check has nothing to
            // ask and the dialog closes at once.
            static_cast<QDialog*>(dialog)->accept();
        });
    ASSERT_TRUE(result);
    EXPECT_EQ(QFileInfo(*result), QFileInfo(offered));
}

struct BoxCase {
    const char* name;
    // Called as (desktop.*show)(&owner, text, caption), so one test body serves the three kinds of
    // box.
    void (Platform::*show)(QWidget*, const QString&, const QString&);
    QMessageBox::Icon icon;
};

void PrintTo(const BoxCase& c, std::ostream* out) {
    *out << c.name;
}

class DesktopBoxes : public testing::TestWithParam<BoxCase> {};

TEST_P(DesktopBoxes, ShowTextAndCaptionWithOneOkButtonOwnedByTheWindow) {
    DesktopPlatform desktop;
    QWidget owner;
    owner.show();
    // The checks sit in the answer, which does not run if no box appears; this flag turns that
    // into a failure.
    bool seen = false;
    answerModal([&] { (desktop.*GetParam().show)(&owner, "Wpisz numery punktów!", "Błąd"); },
                [&](QWidget& modal) {
                    auto* box = qobject_cast<QMessageBox*>(&modal);
                    ASSERT_NE(box, nullptr);
                    EXPECT_EQ(box->text(), "Wpisz numery punktów!");
                    EXPECT_EQ(box->windowTitle(), "Błąd");
                    EXPECT_EQ(box->icon(), GetParam().icon);
                    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
                    EXPECT_EQ(box->parentWidget(), &owner);
                    seen = true;
                    // The click closes the box and lets the blocked call return.
                    box->button(QMessageBox::Ok)->click();
                });
    EXPECT_TRUE(seen);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, DesktopBoxes,
    testing::Values(BoxCase{"Message", &Platform::messageBox, QMessageBox::NoIcon},
                    BoxCase{"Information", &Platform::informationBox, QMessageBox::Information},
                    BoxCase{"Error", &Platform::errorBox, QMessageBox::Critical}),
    [](const auto& info) { return std::string(info.param.name); });

// A stand-in `wine` that writes down how it was started, and a Wine prefix
// of the test's own.
class ProgramStart : public InTempDir {
protected:
    // Keeps PATH and WINEPREFIX as found, then points WINEPREFIX at a folder that is not made
    // here, so a test can tell whether the code under test made it.
    void SetUp() override {
        InTempDir::SetUp();
        const char* searchPath = std::getenv("PATH");
        mPath = searchPath ? searchPath : "";
        if (const char* prefix = std::getenv("WINEPREFIX"))
            mPrefix = prefix;
        ::setenv("WINEPREFIX", path("prefix").toLocal8Bit().constData(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", mPath.c_str(), 1);
        // An empty optional means the variable was not set, which differs from set to an empty
        // text, so it is removed again.
        if (mPrefix)
            ::setenv("WINEPREFIX", mPrefix->c_str(), 1);
        else
            ::unsetenv("WINEPREFIX");
        InTempDir::TearDown();
    }
    // Puts a file where kBatchRunner leads inside the prefix. Its content is never run, since the
    // script only records the path it is given.
    void installRunner() {
        const QString folder = path("prefix/drive_c/Program Files/SESSoftware 2006");
        QDir().mkpath(folder);
        std::ofstream((folder + "/Sesbat.exe").toStdString()) << "MZ";
    }
    // The folder that does not exist comes first, so the search has to go on past it. The old PATH
    // stays at the end because the script itself needs readlink, cut and mv.
    void putWineOnPath() {
        putWine(path("bin"));
        ::setenv("PATH",
                 (path("missing") + ":" + path("bin") + ":" + QString::fromStdString(mPath))
                     .toLocal8Bit()
                     .constData(),
                 1);
    }
    // The script writes seven lines: the argument count, the first argument, the targets of its
    // three standard streams, its process id and its session id, the sixth field of
    // /proc/PID/stat. It writes to a .part file and renames it, so a test that waits for the
    // record never reads half of it.
    void putWine(const QString& folder) {
        QDir().mkpath(folder);
        const QString script = folder + "/wine";
        std::ofstream(script.toStdString())
            << "#!/bin/sh\n"
               "out=\""
            << dir().toStdString()
            << "/started\"\n"
               "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
               "{ echo \"$#\"; printf '%s\\n' \"$1\" \"$streams\";\n"
               "  echo $$; cut -d' ' -f6 /proc/$$/stat; } > \"$out.part\"\n"
               "mv \"$out.part\" \"$out\"\n";
        ::chmod(script.toLocal8Bit().constData(), 0755);
    }
    // Gives an empty list when the script has not run. Empty lines are dropped, the one after the
    // last line break among them, so a full record has exactly seven entries.
    QStringList record() const {
        QFile file(path("started"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    std::string mPath;
    std::optional<std::string> mPrefix;
};

TEST_F(ProgramStart, RunsTheBatchRunnerThroughWineInItsOwnSessionAndReapsIt) {
    installRunner();
    putWineOnPath();
    // The platform object is gone after this statement, so the reaping checked below cannot depend
    // on it.
    DesktopPlatform().startProgram(kBatchRunner);

    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path("started")); }, 10000));
    const QStringList lines = record();
    ASSERT_EQ(lines.size(), 7) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(lines[1], kBatchRunner);
    EXPECT_EQ(lines[2], "/dev/null");
    EXPECT_EQ(lines[3], "/dev/null");
    EXPECT_EQ(lines[4], "/dev/null");
    // A process whose session id equals its own id leads that session.
    EXPECT_EQ(lines[6], lines[5]) << "not a session leader";
    // Gone from the process table, not left as a zombie.
    const QString proc = "/proc/" + lines[5];
    // A zombie keeps its /proc entry until its parent has waited for it, so the entry must vanish.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(proc); }, 10000));
}

TEST_F(ProgramStart, WithoutTheRunnerInThePrefixWineIsNotStartedAndTheLineSaysWhere) {
    putWineOnPath();
    testing::internal::CaptureStderr();
    startWindowsProgram(kBatchRunner);
    const std::string said = testing::internal::GetCapturedStderr();
    // Gives a script started by mistake the time to leave its record before the check that there
    // is none.
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(path("started")));
    EXPECT_FALSE(QFile::exists(path("prefix"))) << "the prefix was made";
    // The whole line is compared; the path in it is the Windows one with drive_c for the drive and
    // forward slashes.
    EXPECT_EQ(said,
              "velunor: nie uruchomiono programu wsadowego: nie ma go w prefiksie Wine "
              "(szukano: " +
                  path("prefix/drive_c/Program Files/SESSoftware 2006/Sesbat.exe").toStdString() +
                  ")\n");
}

TEST_F(ProgramStart, WithoutWineOnThePathNothingIsStarted) {
    // With the runner in place, the lack of `wine` is the only reason left not to start.
    installRunner();
    // A `wine` in the working directory is no program of the PATH, even
    // when PATH has an empty or relative entry.
    putWine(dir());
    QDir::setCurrent(dir());
    ::setenv("PATH", (":.:" + path("empty")).toLocal8Bit().constData(), 1);
    // PATH now holds an empty entry, "." and a folder that does not exist. A shell would take the
    // first two as the working directory, where a `wine` lies; the old PATH is left out so that an
    // installed one is not found.
    startWindowsProgram(kBatchRunner);
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(path("started")));
}

} // namespace
