// The .pl4 reader on any bytes: it either refuses them with its message or
// returns a recording whose every variable has a value for every time, the
// times rising.

#include "common/usererror.h"
#include "results/atp/pl4reader.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const Recording recording = parsePl4(bytes, "x.pl4");
        if (recording.time.empty())
            std::abort();
        for (std::size_t s = 1; s < recording.time.size(); ++s)
            if (!(recording.time[s] > recording.time[s - 1]))
                std::abort();
        for (const RecordedVariable& variable : recording.variables)
            if (variable.values.size() != recording.time.size() || variable.name.size() < 2 ||
                variable.name[1] != ':')
                std::abort();
    } catch (const UserError&) {
    }
    return 0;
}
