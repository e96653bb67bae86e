#pragma once

#include "common/ui/stepwindow.h"

#include <memory>

namespace Ui {
class TForm2;
}

// The second step: the user types point numbers into Memo2, loads an FFTSES
// input file into Memo1, where its conductor-GPR extraction command becomes
// one command per point, saves the result and moves on. Every handler reads
// the boxes' current text, so the user's own edits count.
class TForm2 final : public StepWindow {
    Q_OBJECT
public:
    // Builds the declared layout and runs FormCreate (a failure there shows
    // the error box and the window is still made).
    explicit TForm2(Wizard& wizard);
    ~TForm2() override;

    // The window's flags PointsEntered and InputLoaded, both clear at start.
    bool pointsEntered() const noexcept { return mPointsEntered; }
    bool inputLoaded() const noexcept { return mInputLoaded; }

protected:
    void prepareFirstShow() override;

private:
    // Creation handler: empties Memo1, then Memo2.
    void FormCreate();
    // "Załaduj plik FFTSES": without point numbers only the "BŁĄD" box (and
    // PointsEntered cleared). Otherwise sets PointsEntered, loads the chosen
    // file into Memo1 (a cancelled dialog keeps Memo1's lines) and replaces
    // its extraction command by one line per point, setting InputLoaded.
    // When the text had lines but no command, the lines go to the top and
    // the "UWAGA" box says so. Throws UserError "Cannot open file ..." (or
    // "Text exceeds memo capacity", or std::bad_alloc); Memo1 and InputLoaded
    // then stay as they were.
    void Button1Click();
    // "Zapisz plik FFTSES": refused with a "BŁĄD" box until a load has run;
    // otherwise writes exactly what Memo1 holds to the chosen file through
    // the safe save (cancelling writes nothing). Throws UserError "Cannot
    // create file ..." or "Stream write error"; an existing target is then
    // left as it was.
    void Button2Click();
    // "Dalej": with both flags set, hides this window, runs the results step
    // modally and, once its loop has ended, starts the batch runner.
    // Otherwise the "BŁĄD" box, after which InputLoaded is clear.
    void Button3Click();

    std::unique_ptr<Ui::TForm2> mUi;
    bool mPointsEntered = false;
    bool mInputLoaded = false;
};
