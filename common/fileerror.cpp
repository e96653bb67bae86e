#include "common/fileerror.h"

#include "common/apptext.h"
#include "common/os/error.h"
#include "common/os/paths.h"

std::string systemErrorText(int err) {
    std::string text = os::errorText(err);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
        text.pop_back();
    return text;
}

std::string notWrittenText(const std::string& path, int err) {
    return "nie zapisano " + inQuotes(path) + ": " + systemErrorText(err);
}

void throwCannotOpen(const std::string& path, int err) {
    throw UserError("Cannot open file \"" + os::fullPath(path) + "\". " + systemErrorText(err));
}

void throwCannotCreate(const std::string& path, int err) {
    throw UserError("Cannot create file \"" + os::fullPath(path) + "\". " + systemErrorText(err));
}
