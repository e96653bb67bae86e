/*
 * Builds the step windows around one shared Wizard and runs the event loop, for which a
 * QApplication must already exist.
 */
#include "app/startup.h"

#include "app/unit1.h"
#include "common/ui/wizard.h"
#include "input/unit2.h"
#include "module/unit4.h"
#include "results/unit3.h"

#include <QApplication>

StepWindows createStepWindows(Wizard& wizard) {
    StepWindows windows;
    windows[0] = std::make_unique<TForm1>(wizard);
    wizard.Form1 = windows[0].get();
    windows[1] = std::make_unique<TForm2>(wizard);
    wizard.Form2 = windows[1].get();
    windows[2] = std::make_unique<TForm3>(wizard);
    wizard.Form3 = windows[2].get();
    windows[3] = std::make_unique<TForm4>(wizard);
    wizard.Form4 = windows[3].get();
    return windows;
}

int runWizard(Platform& platform) {
    Wizard wizard{platform};
    // Declared after `wizard`, so the windows are destroyed first, while the Wizard they were
    // built with still exists.
    const StepWindows windows = createStepWindows(wizard);
    wizard.Form1->show();
    return QApplication::exec();
}
