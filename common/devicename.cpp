#include "common/devicename.h"

#include "common/apptext.h"
#include "common/os/paths.h"
#include "common/usererror.h"

#include <array>

namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::optional<std::string> windowsDeviceName(std::string_view path) {
    std::string_view name = path.substr(path.find_last_of("\\/") + 1);
    if (name.size() >= 2 && name[1] == ':' && name.size() == path.size())
        name.remove_prefix(2);
    name = name.substr(0, name.find_first_of(".:"));
    // Windows drops blanks at the end of the base name as it looks it up.
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);

    std::string device;
    for (const char c : name)
        device += upper(c);
    static constexpr std::array<std::string_view, 6> kPlain{"CON", "PRN",    "AUX",
                                                            "NUL", "CONIN$", "CONOUT$"};
    for (const std::string_view plain : kPlain)
        if (device == plain)
            return device;
    if (device.size() < 4 || (device.compare(0, 3, "COM") != 0 && device.compare(0, 3, "LPT") != 0))
        return std::nullopt;
    const std::string_view number = std::string_view(device).substr(3);
    // A digit, or a superscript 1, 2 or 3 in UTF-8.
    if (number.size() == 1 && number[0] >= '0' && number[0] <= '9')
        return device;
    if (number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3")
        return device;
    return std::nullopt;
}

bool windowsDevicePath(std::string_view path) {
    const auto separator = [&](std::size_t at) {
        return at < path.size() && (path[at] == '\\' || path[at] == '/');
    };
    if (path.size() < 4 || !separator(3))
        return false;
    const bool device = separator(0) && separator(1) && path[2] == '.';
    const bool native = (separator(0) && separator(1) && path[2] == '?') ||
                        (separator(0) && path[1] == '?' && path[2] == '?');
    if (device)
        return true;
    if (!native)
        return false;
    std::string rest;
    for (const char c : path.substr(4, path.find_first_of("\\/", 4) - 4))
        rest += upper(c);
    const bool drive = rest.size() == 2 && rest[0] >= 'A' && rest[0] <= 'Z' && rest[1] == ':';
    return !drive && rest != "UNC" && !(rest.starts_with("VOLUME{") && rest.ends_with("}"));
}

std::optional<std::string> deviceNameRefusal(const std::string& path) {
    if (!os::reservesDeviceNames())
        return std::nullopt;
    if (const std::optional<std::string> device = windowsDeviceName(path)) {
        const std::string name = path.substr(path.find_last_of("\\/") + 1);
        return "nazwa " + inQuotes(name) + " oznacza w systemie Windows urządzenie " + *device +
               ", a nie plik (Windows zastrzega ją w każdym folderze i z każdym rozszerzeniem)";
    }
    if (windowsDevicePath(path) || os::leadsToDevice(path))
        return "ścieżka " + inQuotes(path) + " oznacza w systemie Windows urządzenie, a nie plik";
    return std::nullopt;
}

std::optional<std::string> folderNameRefusal(const std::string& path) {
    if (std::optional<std::string> refusal = deviceNameRefusal(path))
        return refusal;
    if (!os::reservesDeviceNames())
        return std::nullopt;
    const std::size_t end = path.find_last_not_of("\\/");
    if (end == std::string::npos)
        return std::nullopt;
    const std::size_t begin = path.find_last_of("\\/:", end) + 1;
    const std::string name = path.substr(begin, end + 1 - begin);
    if (name == "." || name == ".." || (name.back() != '.' && name.back() != ' '))
        return std::nullopt;
    std::string kept = name;
    while (!kept.empty() && (kept.back() == '.' || kept.back() == ' '))
        kept.pop_back();
    return "nazwa " + inQuotes(name) +
           " kończy się kropką lub spacją, które Windows pomija w nazwie folderu (folder "
           "nazywałby się " +
           inQuotes(kept) + ")";
}

void refuseDeviceName(const std::string& path) {
    if (const std::optional<std::string> refusal = deviceNameRefusal(path))
        throw UserError("Nie można zapisać pliku \"" + os::fullPath(path) + "\": " + *refusal);
}
