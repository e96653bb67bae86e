#include "app/answerbox.h"
#include "app/commandline.h"
#include "app/qttranslations.h"
#include "app/startup.h"
#include "common/os/console.h"
#include "common/os/desktop.h"
#include "common/ui/corebytes.h"
#include "common/ui/platform.h"
#ifdef VELUNOR_POINT_VIEWER
#include "results/viewer/pointvieweropen.h"
#endif

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Qt's own texts (the buttons of a message box, the file dialogs) in the
// user's language. Destroyed before the application, which it then leaves
// by itself.
std::unique_ptr<QTranslator> installQtTexts() {
    std::unique_ptr<QTranslator> texts = qtTranslationsFor(QLocale::system());
    if (texts)
        QCoreApplication::installTranslator(texts.get());
    return texts;
}

// Started from Explorer or a shortcut the program has no console: the
// answer to its arguments is shown in a box instead.
int showAnswerInABox(int argc, char** argv, const EarlyAnswer& answer) {
    QApplication application(argc, argv);
    const std::unique_ptr<QTranslator> qtTexts = installQtTexts();
    answerBox(answer)->exec();
    return answer.status;
}

// A program started in its own folder (a double-click in the unpacked zip,
// a shortcut) would open its first dialog there and could write into an
// install folder: it begins in the user's Documents folder instead.
void leaveTheProgramFolder() {
    const std::string documents = os::documentsFolder();
    if (documents.empty())
        return;
    if (QFileInfo(QDir::currentPath()) == QFileInfo(QCoreApplication::applicationDirPath()))
        QDir::setCurrent(fromCore(documents));
}

} // namespace

int main(int argc, char** argv) {
    os::initCommandLineProgram();

    // Answered before Qt is asked for a display, so that --help works in a
    // terminal without one and a missing display is one line, not an abort.
    const std::vector<std::string> args = os::commandLineArguments(argc, argv);
    if (const auto answer = answerBeforeWindows(args, DisplayEnvironment::ofProcess())) {
        if (!os::attachParentConsole())
            return showAnswerInABox(argc, argv, *answer);
        os::writeStandard(os::Stream::Output, answer->out);
        os::writeStandard(os::Stream::Error, answer->err);
        return answer->status;
    }

    QApplication application(argc, argv);
    // Lets the desktop match the windows to the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.velunor.Velunor"));
    const std::unique_ptr<QTranslator> qtTexts = installQtTexts();
    DesktopPlatform platform;
    // `velunor FILE` (also "open with" and a file dropped on the program):
    // the viewer of that file, without the wizard.
    if (const std::optional<std::string> results = resultsFileArgument(args)) {
#ifdef VELUNOR_POINT_VIEWER
        return namesAtpFile(*results) ? runAtpViewerAlone(platform, *results)
                                      : runPointViewerAlone(platform, *results);
#else
        platform.errorBox(nullptr,
                          QStringLiteral("Ta wersja programu nie ma przeglądarki punktów: została "
                                         "zbudowana bez bibliotek Qt Charts i Qt SVG."),
                          QStringLiteral("Velunor"));
        return 1;
#endif
    }
    leaveTheProgramFolder();
    return runWizard(platform);
}
