#pragma once

#include <QWidget>

struct Wizard;
class QEventLoop;

// A top-level step window. Its declared layout comes from a Designer form in
// resources/: controls at fixed positions, no Qt layouts. Fonts are declared
// there as a family (and bold) in the "font" property plus a dynamic int
// property "fontPixelHeight" on every widget whose font has a declared pixel
// height (the window itself included); finishLayout() applies those heights
// and the density scaling rule once.
class StepWindow : public QWidget {
    Q_OBJECT
public:
    explicit StepWindow(Wizard& wizard, QWidget* parent = nullptr);
    ~StepWindow() override;

    // Shows the window application-modal and returns when it is closed by
    // its close control or when the application is asked to end. Hiding the
    // window does not end the loop.
    void ShowModal();
    bool isInModalLoop() const noexcept { return mLoop != nullptr; }

protected:
    // To be called by each window's constructor right after setupUi().
    void finishLayout();
    // The close control ends the run (requestApplicationEnd).
    void closeEvent(QCloseEvent* event) override;

    Wizard& mWizard;

private:
    QEventLoop* mLoop = nullptr;
};

// The application's end request: every open modal loop ends, innermost
// first, and then the main loop.
void requestApplicationEnd();
