#pragma once

// The message a call fails with, for tests that compare failures as text.

#include "common/usererror.h"

#include <string>

// Runs `body` and returns the message of the UserError it throws, or
// "(no error)" when it returns.
template <typename Body> std::string errorOf(Body body) {
    try {
        body();
    } catch (const UserError& e) {
        return e.what();
    }
    return "(no error)";
}
