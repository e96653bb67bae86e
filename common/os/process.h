#pragma once

// Other programs started, and the processors this one may use.

#include <optional>
#include <string>

namespace os {

// Starts the Windows program file `program` (the whole path names it, no
// arguments) with its window hidden, never waiting for it. On Windows the
// program itself is started; elsewhere through `wine` found on PATH, and
// only when the program file is in Wine's prefix (isInWinePrefix in
// common/wineprefix.h; see common/ui/programstart.h). Every failure is
// ignored; the one the caller is told of is a program file missing from
// Wine's prefix, so that it can say where it was looked for.
struct ProgramStart {
    // Where the program file was looked for when it was not started because
    // it is not in Wine's prefix (POSIX only); empty otherwise.
    std::optional<std::string> notInPrefixAt;
};
ProgramStart startWindowsProgram(const std::string& program) noexcept;

// The processors this process may run on (its affinity, not the machine's
// count), at least 1.
unsigned usableProcessors() noexcept;

} // namespace os
