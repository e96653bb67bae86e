#pragma once

#include <stdexcept>
#include <string>

// The one failure type of the program. Its message is the exact text that
// the error box shows the user (before the box adds its final full stop).
// Thrown by the core, caught only where the window layer dispatches events.
class UserError : public std::runtime_error {
public:
    explicit UserError(const std::string& message)
        : std::runtime_error(message) {}
};
