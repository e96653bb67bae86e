#pragma once

#include <QWidget>

#include <functional>

struct Wizard;
class QAbstractButton;
class QEventLoop;

// A top-level step window. Its declared layout comes from a Designer form in
// resources/: controls at fixed positions, no Qt layouts. Fonts are declared
// there as a family (and bold) in the "font" property plus a dynamic int
// property "fontPixelHeight" on every widget whose font has a declared pixel
// height (the window itself included); finishLayout() applies those heights
// and the density scaling rule once.
//
// Every step window TFormN has one shape: `explicit TFormN(Wizard&)` builds
// the declared layout and connects the buttons; its handlers (named after the
// control and the event, Button1Click) and its state are private, with const
// accessors where a test must read the state. A window's creation handler
// runs in its constructor through guarded(), so that its failure shows the
// error box and creation goes on.
class StepWindow : public QWidget {
    Q_OBJECT
public:
    explicit StepWindow(Wizard& wizard);
    ~StepWindow() override;

    // Shows the window application-modal and returns when it is closed by
    // its close control or when the application is asked to end; the window
    // is hidden again when it returns. Hiding the window does not end the
    // loop. Once the end has been requested a new modal loop returns at once
    // (the application is on its way out).
    void ShowModal();
    bool isInModalLoop() const noexcept { return mLoop != nullptr; }

protected:
    // To be called by each window's constructor right after setupUi().
    // Sets the window font to its declared pixel height times the logical
    // DPI / 96 and each direct child's own font to its declared height;
    // when the window font's text height is not 13 px, the client size,
    // every direct child's geometry and those own fonts are scaled by
    // height / 13. A label whose one-line text is wider than its box in the
    // font it got (a fallback family) gets that font narrowed until it fits.
    void finishLayout();
    // For a window that start-up creates but does not show: finishLayout()
    // and then prepareFirstShow() run on the window's first show, before it
    // becomes visible, so that start-up neither measures fonts nor scales
    // pictures of windows nobody sees yet.
    void finishLayoutOnFirstShow() noexcept { mLayoutPending = true; }
    // What a window prepares once, after its layout is final (its pictures).
    virtual void prepareFirstShow() {}
    void showEvent(QShowEvent* event) override;
    // Connects a button's click to `handler`, run through guarded() so that
    // a failure shows the error box and never crosses into Qt.
    void onClicked(QAbstractButton* button, std::function<void()> handler);
    // The hand-over to the next step: hides this window, then shows `next`
    // modally and returns when its loop has ended.
    void handOverTo(StepWindow& next);
    // The close control ends the run (requestApplicationEnd): the loops
    // unwind and each handler goes on after its modal call.
    void closeEvent(QCloseEvent* event) override;

    Wizard& mWizard;

private:
    void scaleGeometry(const QList<QWidget*>& controls, int textHeight);

    QEventLoop* mLoop = nullptr;
    bool mLayoutPending = false;
};

// The application's end request: every open modal loop ends, innermost
// first, and then the main loop.
void requestApplicationEnd();
