#pragma once

#include "common/usererror.h"

#include <string>
#include <utility>

// File failures with the messages the user meets in the error box.

// The operating system's text for the system error code `err` (errno on
// POSIX, GetLastError() on Windows) in the user's language, with trailing
// blanks, line breaks and full stops removed.
std::string systemErrorText(int err);

// "nie zapisano '<path>': <system text>": a file the system did not let be
// written, named as the caller gave it, as the converter's line and a row
// of the record of all points say it.
std::string notWrittenText(const std::string& path, int err);

// "Cannot open file \"<full path>\". <system text>"
[[noreturn]] void throwCannotOpen(const std::string& path, int err);
// "Cannot create file \"<full path>\". <system text>"
[[noreturn]] void throwCannotCreate(const std::string& path, int err);

inline constexpr const char* kStreamWriteError = "Stream write error";
inline constexpr const char* kMemoCapacityError = "Text exceeds memo capacity";

// A write cut short. Its message is the runtime's "Stream write error", as
// the wizard's error box shows it; the file and the system's code go with
// it, so that the converter can say which file was not written and why.
class StreamWriteError : public UserError {
public:
    StreamWriteError(std::string path, int code)
        : UserError(kStreamWriteError)
        , mPath(std::move(path))
        , mCode(code) {}

    // The path as the caller gave it.
    const std::string& path() const noexcept { return mPath; }
    int code() const noexcept { return mCode; }

private:
    std::string mPath;
    int mCode;
};
