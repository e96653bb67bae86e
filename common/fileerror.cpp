#include "common/fileerror.h"

#include "common/os.h"
#include "common/usererror.h"

std::string systemErrorText(int err) {
    std::string text = os::errorText(err);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
        text.pop_back();
    return text;
}

std::string absolutePath(const std::string& path) {
    return os::fullPath(path);
}

void throwCannotOpen(const std::string& path, int err) {
    throw UserError("Cannot open file \"" + absolutePath(path) + "\". " + systemErrorText(err));
}

void throwCannotCreate(const std::string& path, int err) {
    throw UserError("Cannot create file \"" + absolutePath(path) + "\". " + systemErrorText(err));
}

void throwStreamWriteError() {
    throw UserError(kStreamWriteError);
}
