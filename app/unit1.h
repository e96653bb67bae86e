#pragma once

#include "common/ui/stepwindow.h"

#include <memory>

namespace Ui {
class TForm1;
}

// The title window, first step and main window of the application.
class TForm1 final : public StepWindow {
    Q_OBJECT
public:
    explicit TForm1(Wizard& wizard);
    ~TForm1() override;

private:
    // "Dalej": hides the title window's controls and the window, runs the
    // input step modally and, once its loop has ended, requests the end.
    void Button1Click();

    std::unique_ptr<Ui::TForm1> mUi;
};
