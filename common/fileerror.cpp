#include "common/fileerror.h"

#include "common/usererror.h"

#include <cstring>
#include <unistd.h>
#include <vector>

std::string systemErrorText(int err) {
    std::string text = std::strerror(err);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
        text.pop_back();
    return text;
}

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path.front() == '/')
        return path;
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return path;
        buffer.resize(buffer.size() * 2);
    }
    std::string dir(buffer.data());
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir + path;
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
