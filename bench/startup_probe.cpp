// The program's own start-up, ended as soon as the title window has been
// painted for the first time. tools/run-benchmarks times it from outside
// against minimal_probe, which does the same for one bare window.

#include "app/qttranslations.h"
#include "app/startup.h"
#include "bench/firstpaint.h"
#include "common/ui/platform.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>
#include <clocale>
#include <csignal>

int main(int argc, char** argv) {
    // As the program's main() does before its windows exist.
    std::setlocale(LC_ALL, "");
    std::signal(SIGXFSZ, SIG_IGN);

    QApplication application(argc, argv);
    ExitOnFirstPaint exitOnFirstPaint;
    application.installEventFilter(&exitOnFirstPaint);
    const std::unique_ptr<QTranslator> qtTexts = qtTranslationsFor(QLocale::system());
    if (qtTexts)
        QCoreApplication::installTranslator(qtTexts.get());
    DesktopPlatform platform;
    return runWizard(platform);
}
