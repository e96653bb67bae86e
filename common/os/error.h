#pragma once

// The system's error codes and the failures of file operations. The seam
// builds no message: common/fileerror.h and common/safefile.h turn codes
// into the exact texts the user reads.

#include <string>

namespace os {

// A system error code: errno on POSIX, GetLastError() on Windows.
using ErrorCode = int;

// The system's message for `code` in the user's language (the locale set at
// start-up on POSIX, the user's interface language on Windows), untrimmed.
std::string errorText(ErrorCode code);

// What a file operation could not do, and the system's code for why. The
// seam builds no message: common/safefile.h turns a failure into the text
// the user reads.
struct FileFailure {
    enum class Step {
        None,   // nothing failed
        Create, // the file could not be made, opened for writing or put in place
        Write,  // the bytes could not all be written and flushed
    };
    Step step = Step::None;
    ErrorCode code = 0;
    explicit operator bool() const noexcept { return step != Step::None; }
};

// Whether `code` says that the volume has no room left in any form: no
// space, no free inode, a quota, the file-size limit.
bool isOutOfRoom(ErrorCode code) noexcept;

} // namespace os
