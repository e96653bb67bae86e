#include "app/startup.h"
#include "common/ui/platform.h"

#include <QApplication>
#include <clocale>
#include <csignal>

int main(int argc, char** argv) {
    // System error texts in the user's language.
    std::setlocale(LC_ALL, "");
    // A file-size limit must fail the write ("Stream write error"), not
    // kill the program.
    std::signal(SIGXFSZ, SIG_IGN);

    QApplication application(argc, argv);
    // Lets the desktop match the windows to the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.velunor.Velunor"));
    DesktopPlatform platform;
    return runWizard(platform);
}
