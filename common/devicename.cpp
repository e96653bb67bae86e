#include "common/devicename.h"

#include "common/os.h"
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

std::optional<std::string> deviceNameRefusal(const std::string& path) {
    if (!os::reservesDeviceNames())
        return std::nullopt;
    const std::optional<std::string> device = windowsDeviceName(path);
    if (!device)
        return std::nullopt;
    const std::string name = path.substr(path.find_last_of("\\/") + 1);
    return "nazwa '" + name + "' oznacza w systemie Windows urządzenie " + *device +
           ", a nie plik (Windows zastrzega ją w każdym folderze i z każdym rozszerzeniem)";
}

void refuseDeviceName(const std::string& path) {
    if (const std::optional<std::string> refusal = deviceNameRefusal(path))
        throw UserError("Nie można zapisać pliku \"" + os::fullPath(path) + "\": " + *refusal);
}
