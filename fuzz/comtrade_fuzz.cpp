// The COMTRADE reader on any configuration and data: the input's part
// before the first 0xFE byte is the .cfg, the rest the .dat. It either
// refuses them with its message or returns a recording whose every channel
// has a value for every time, the times finite.

#include "common/usererror.h"
#include "fuzz/fuzzinput.h"
#include "results/atp/comtradereader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [cfg, dat] = splitFuzzInput(data, size);
    try {
        const Recording recording = parseComtrade(cfg, dat, "x.cfg", "x.dat");
        if (recording.time.empty())
            std::abort();
        for (const double t : recording.time)
            if (!std::isfinite(t))
                std::abort();
        for (const RecordedVariable& variable : recording.variables)
            if (variable.values.size() != recording.time.size())
                std::abort();
    } catch (const UserError&) {
    }
    return 0;
}
