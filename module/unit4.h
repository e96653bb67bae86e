#pragma once

#include "common/ui/stepwindow.h"

#include <memory>

namespace Ui {
class TForm4;
}

// The last step: shows the module file "transit.mod" that the results step
// wrote, saves the shown text under a name the user picks, and ends the run.
class TForm4 final : public StepWindow {
    Q_OBJECT
public:
    explicit TForm4(Wizard& wizard);
    ~TForm4() override;

protected:
    // Every show that the program makes (not a restore by the desktop)
    // reloads the preview from "transit.mod" in the working directory before
    // the window is on screen. A file that cannot be read shows the error box
    // and leaves the preview empty.
    void showEvent(QShowEvent* event) override;
    void prepareFirstShow() override;

private:
    // "Zapisz jako": asks for a target; when one is chosen, writes the
    // preview's current text (edits included) to it byte for byte through
    // the safe save. Cancelling writes nothing. Throws UserError "Cannot
    // create file ..." or "Stream write error"; an existing target is then
    // left as it was.
    void Button1Click();
    // "Koniec": asks the application to end; the open modal loops unwind.
    void Button2Click();
    void loadPreview();

    std::unique_ptr<Ui::TForm4> mUi;
};
