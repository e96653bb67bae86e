#pragma once

#include <array>
#include <memory>

class Platform;
class StepWindow;
struct Wizard;

// The four step windows of one run, owned for the whole run.
using StepWindows = std::array<std::unique_ptr<StepWindow>, 4>;

// Creates Form1, Form2, Form3 and Form4 in that order (each runs its
// creation handler, whose failure shows the error box and lets creation go
// on) and enters them into `wizard`. Nothing is shown.
StepWindows createStepWindows(Wizard& wizard);

// The program's start-up on an existing QApplication: creates the windows,
// shows Form1 and runs the message loop until the end is requested. Returns
// the loop's exit code.
int runWizard(Platform& platform);
