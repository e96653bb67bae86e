#include "common/fileclash.h"

#include "common/apptext.h"
#include "common/devicename.h"
#include "common/os/identity.h"
#include "common/os/paths.h"
#include "common/os/save.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <numeric>
#include <tuple>
#include <utility>

FileKey fileKey(const std::string& path) {
    namespace fs = std::filesystem;
    if (std::optional<os::FileIdentity> identity = os::fileIdentity(path))
        return {identity, {}};
    if (std::optional<os::NewFilePlace> place = os::newFilePlace(path))
        return {place->folder, os::nameAsCompared(place->name)};
    // Walked up by the text of the full path: the system resolves ".." after
    // a link physically, and so does the look at each folder on the way.
    fs::path at = os::toPath(os::fullPath(path));
    std::vector<fs::path> missing;
    std::optional<os::FileIdentity> found;
    while (!found && at.has_relative_path()) {
        if (at.has_filename())
            missing.push_back(at.filename());
        at = at.parent_path();
        found = os::fileIdentity(os::fromPath(at));
    }
    fs::path rest;
    for (auto part = missing.rbegin(); part != missing.rend(); ++part)
        rest /= *part;
    rest = rest.lexically_normal();
    // A missing folder followed by ".." ("b/../a/new.mod") leads back into
    // existing ones: down again from the folder found, as far as they go.
    std::vector<fs::path> parts(rest.begin(), rest.end());
    std::size_t taken = 0;
    if (found)
        for (; taken + 1 < parts.size(); ++taken) {
            const std::optional<os::FileIdentity> deeper =
                os::fileIdentity(os::fromPath(at / parts[taken]));
            if (!deeper)
                break;
            at /= parts[taken];
            found = deeper;
        }
    fs::path name = found ? fs::path() : at;
    for (std::size_t k = taken; k < parts.size(); ++k)
        name /= parts[k];
    const std::u8string text = name.generic_u8string();
    return {found, os::nameAsCompared(std::string(text.begin(), text.end()))};
}

std::optional<std::string> fileUseClash(const std::vector<FileUse>& uses) {
    for (const FileUse& use : uses)
        if (use.written)
            if (const std::optional<std::string> refusal = deviceNameRefusal(use.path))
                return use.role + ": " + *refusal + "; niczego nie zapisano";

    std::vector<FileKey> keys;
    keys.reserve(uses.size());
    for (const FileUse& use : uses)
        keys.push_back(fileKey(use.path));
    std::vector<std::size_t> order(uses.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::tie(keys[a], a) < std::tie(keys[b], b);
    });

    // Within each run of one file, in the order given: its first two
    // outputs, or its first output and first input. The earliest such pair
    // of the whole list is told, outputs meeting before an input overwritten.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::pair<std::size_t, std::size_t> twoWrites{kNone, kNone};
    std::pair<std::size_t, std::size_t> writeOnRead{kNone, kNone};
    for (std::size_t from = 0; from < order.size();) {
        std::size_t to = from + 1;
        while (to < order.size() && keys[order[to]] == keys[order[from]])
            ++to;
        std::size_t firstWrite = kNone, secondWrite = kNone, firstRead = kNone;
        for (std::size_t k = from; k < to; ++k) {
            const std::size_t use = order[k];
            if (!uses[use].written)
                firstRead = std::min(firstRead, use);
            else if (firstWrite == kNone)
                firstWrite = use;
            else if (secondWrite == kNone)
                secondWrite = use;
        }
        if (secondWrite != kNone)
            twoWrites = std::min(twoWrites, std::pair{firstWrite, secondWrite});
        if (firstWrite != kNone && firstRead != kNone)
            writeOnRead = std::min(writeOnRead, std::pair{firstWrite, firstRead});
        from = to;
    }

    if (twoWrites.first != kNone) {
        const FileUse& a = uses[twoWrites.first];
        const FileUse& b = uses[twoWrites.second];
        return a.role + " i " + b.role + " trafiłyby do tego samego pliku " + inQuotes(a.path) +
               "; niczego nie zapisano";
    }
    if (writeOnRead.first != kNone) {
        const FileUse& write = uses[writeOnRead.first];
        const FileUse& read = uses[writeOnRead.second];
        return write.role + (write.plural ? " nadpisałyby " : " nadpisałby ") + read.role + " " +
               inQuotes(read.path) + "; niczego nie zapisano";
    }
    return std::nullopt;
}
