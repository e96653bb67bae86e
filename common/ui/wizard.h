#pragma once

class Platform;
class StepWindow;

// The four step windows of one run and the desktop they talk to. Created at
// start-up in the order 1 to 4; a window finds the next step here when its
// "Dalej" is pressed.
struct Wizard {
    Platform& platform;
    StepWindow* Form1 = nullptr;
    StepWindow* Form2 = nullptr;
    StepWindow* Form3 = nullptr;
    StepWindow* Form4 = nullptr;
};
