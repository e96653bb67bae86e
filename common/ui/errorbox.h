#pragma once

#include "common/apptext.h"

#include <exception>
#include <string>
#include <utility>

#include <QString>

class Platform;

// The application's title, from the running program file's name
// (applicationTitle()).
QString applicationTitleText();

// Shows `message` (UTF-8, as the core gives it) in the application's error
// box: the text with its final full stop rule, under the application's
// title, owned by the active window (or, when none is active, the active
// modal window).
void showErrorBox(Platform& platform, const std::string& message);

// Runs an event handler so that no exception crosses into Qt: a failure is
// shown in the error box and the handler's remaining steps are skipped.
// Every handler is connected through this.
template <typename Handler> void guarded(Platform& platform, Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& e) {
        showErrorBox(platform, failureMessage(e));
    } catch (...) {
        showErrorBox(platform, "Unknown error");
    }
}
