#include "app/startup.h"

#include "app/unit1.h"
#include "common/ui/wizard.h"

#include <QApplication>
#include <QString>

namespace {

// --- Stand-ins for the step windows 2 to 4 -----------------------------
// Bare windows with the captions and client sizes of TForm2, TForm3 and
// TForm4. Replace each by its class (`std::make_unique<TForm2>(wizard)`,
// with input/unit2.h, results/unit3.h and module/unit4.h) when it is built.
std::unique_ptr<StepWindow> bareStepWindow(Wizard& wizard, const QString& caption, int width,
                                           int height) {
    auto window = std::make_unique<StepWindow>(wizard);
    window->setWindowTitle(caption);
    window->resize(width, height);
    return window;
}

std::unique_ptr<StepWindow> createForm2(Wizard& wizard) {
    return bareStepWindow(wizard, QStringLiteral("Tworzenie pliku wejściowego FFTSES"), 560, 437);
}

std::unique_ptr<StepWindow> createForm3(Wizard& wizard) {
    return bareStepWindow(
        wizard, QStringLiteral("Wskaż plik wyników obliczeń programu FFTSES o nazwie  FT*.F85"),
        510, 463);
}

std::unique_ptr<StepWindow> createForm4(Wizard& wizard) {
    return bareStepWindow(wizard, QStringLiteral("Moduł gotowy do wykorzystania"), 636, 446);
}
// --- end of the stand-ins ----------------------------------------------

} // namespace

StepWindows createStepWindows(Wizard& wizard) {
    StepWindows windows;
    windows[0] = std::make_unique<TForm1>(wizard);
    wizard.Form1 = windows[0].get();
    windows[1] = createForm2(wizard);
    wizard.Form2 = windows[1].get();
    windows[2] = createForm3(wizard);
    wizard.Form3 = windows[2].get();
    windows[3] = createForm4(wizard);
    wizard.Form4 = windows[3].get();
    return windows;
}

int runWizard(Platform& platform) {
    Wizard wizard{platform};
    const StepWindows windows = createStepWindows(wizard);
    wizard.Form1->show();
    return QApplication::exec();
}
