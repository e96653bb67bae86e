// The .pl4 reader on any bytes: it either refuses them with its message or
// returns a recording whose every variable has a value for every time, the
// times rising. Read a column at a time, in chunks of a size the input
// picks and in parts side by side as well as in the usual chunks, the same
// bytes give the same refusal, or the same names, notes, times and values
// bit for bit.

#include "common/usererror.h"
#include "results/atp/pl4reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

class HeldBytes final : public Pl4Bytes {
public:
    explicit HeldBytes(std::string_view bytes)
        : mBytes(bytes) {}
    std::uint64_t size() const override { return mBytes.size(); }
    void read(std::uint64_t at, char* into, std::size_t n) const override {
        if (at > mBytes.size() || n > mBytes.size() - at)
            std::abort(); // a read past the end the reader was told of
        std::memcpy(into, mBytes.data() + at, n);
    }
    std::unique_ptr<Pl4Bytes> another() const override {
        return std::make_unique<HeldBytes>(mBytes);
    }

private:
    std::string_view mBytes;
};

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

void expectSame(const HeldBytes& bytes, const std::optional<Recording>& whole,
                const std::string& refusal, std::size_t chunk, unsigned workers) {
    std::optional<Pl4Columns> columns;
    try {
        columns.emplace(bytes, "x.pl4", chunk, workers);
    } catch (const UserError& error) {
        if (whole || error.what() != refusal)
            std::abort();
        return;
    }
    if (!whole)
        std::abort();
    const Recording& lazy = columns->recording();
    if (!sameBits(lazy.time, whole->time) || lazy.notes != whole->notes ||
        lazy.singlePrecision != whole->singlePrecision ||
        lazy.variables.size() != whole->variables.size())
        std::abort();
    for (std::size_t k = 0; k < lazy.variables.size(); ++k)
        if (lazy.variables[k].name != whole->variables[k].name ||
            lazy.variables[k].unit != whole->variables[k].unit ||
            !lazy.variables[k].values.empty() ||
            !sameBits(columns->values(bytes, k), whole->variables[k].values))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<Recording> whole;
    std::string refusal;
    try {
        whole = parsePl4(bytes, "x.pl4");
        const Recording& recording = *whole;
        if (recording.time.empty())
            std::abort();
        for (std::size_t s = 1; s < recording.time.size(); ++s)
            if (!(recording.time[s] > recording.time[s - 1]))
                std::abort();
        for (const RecordedVariable& variable : recording.variables)
            if (variable.values.size() != recording.time.size() || variable.name.size() < 2 ||
                variable.name[1] != ':')
                std::abort();
    } catch (const UserError& error) {
        refusal = error.what();
    }
    const HeldBytes held(bytes);
    expectSame(held, whole, refusal, Pl4Columns::kChunk, 1);
    // Small chunks and parts, so that values lie across their edges in
    // small inputs.
    expectSame(held, whole, refusal, 4 + size % 29, 1 + size % 3);
    return 0;
}
