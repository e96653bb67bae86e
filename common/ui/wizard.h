#pragma once

class Platform;
class StepWindow;

// The four step windows of one run and the desktop they talk to. Start-up
// creates the windows in the order 1 to 4 and enters all four here before
// any event is handled, so a window's handler takes the next step from here
// without a check (a test enters a stand-in for each step it reaches).
struct Wizard {
    Platform& platform;
    StepWindow* Form1 = nullptr;
    StepWindow* Form2 = nullptr;
    StepWindow* Form3 = nullptr;
    StepWindow* Form4 = nullptr;
};
