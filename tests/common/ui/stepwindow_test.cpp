/*
 * Checks what ends the modal call of a step window: hiding the window leaves the loop running,
 * while an application end request stops it, hides the window and makes a later call return at
 * once.
 */
#include "common/ui/stepwindow.h"
#include "common/ui/wizard.h"
#include "tests/support/eventscript.h"
#include "tests/support/fakeplatform.h"

#include <gtest/gtest.h>

namespace {

class StepWindowTest : public testing::Test {
protected:
    // The order matters: the wizard is built on the platform and the window on the wizard.
    FakePlatform platform;
    Wizard wizard{platform};
    StepWindow window{wizard};
};

TEST_F(StepWindowTest, HidingDoesNotEndTheModalLoop) {
    bool openWhileHidden = false;
    whenShown(window, [&] {
        window.hide();
        // Runs on a later turn of the loop, when hide() has returned, so it sees whether the modal
        // loop outlived it.
        QTimer::singleShot(0, &window, [&] {
            openWhileHidden = window.isInModalLoop();
            requestApplicationEnd();
        });
    });
    runMessageLoop([&] { window.ShowModal(); });
    EXPECT_TRUE(openWhileHidden);
    EXPECT_FALSE(window.isInModalLoop());
    EXPECT_EQ(window.windowModality(), Qt::NonModal);
}

TEST_F(StepWindowTest, TheEndRequestEndsTheLoopAndHidesTheWindow) {
    whenShown(window, [] { requestApplicationEnd(); });
    bool returned = false;
    runMessageLoop([&] {
        window.ShowModal();
        returned = true;
    });
    EXPECT_TRUE(returned);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(StepWindowTest, AModalCallAfterTheEndRequestReturnsAtOnce) {
    runMessageLoop([&] {
        requestApplicationEnd();
        window.ShowModal();
    });
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.isInModalLoop());
}

} // namespace
