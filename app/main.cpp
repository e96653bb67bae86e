#include "app/commandline.h"
#include "app/qttranslations.h"
#include "app/startup.h"
#include "common/ui/platform.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // System error texts in the user's language.
    std::setlocale(LC_ALL, "");
#ifdef SIGXFSZ
    // A file-size limit must fail the write ("Stream write error"), not
    // kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif

    // Answered before Qt is asked for a display, so that --help works in a
    // terminal without one and a missing display is one line, not an abort.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (const auto answer = answerBeforeWindows(args, DisplayEnvironment::ofProcess())) {
        std::fputs(answer->out.c_str(), stdout);
        std::fputs(answer->err.c_str(), stderr);
        return answer->status;
    }

    QApplication application(argc, argv);
    // Lets the desktop match the windows to the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.velunor.Velunor"));
    // Destroyed before the application, which it then leaves by itself.
    const std::unique_ptr<QTranslator> qtTexts = qtTranslationsFor(QLocale::system());
    if (qtTexts)
        QCoreApplication::installTranslator(qtTexts.get());
    DesktopPlatform platform;
    return runWizard(platform);
}
