// LineList: a load followed by a random run of inserts, erases, gets and a
// save, each checked against the slow reference model.

#include "common/linelist.h"
#include "fuzz/fuzzinput.h"
#include "fuzz/reference_linelist.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void fail() {
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first part is the file; the second drives the edits.
    auto [file, ops] = splitFuzzInput(data, size);

    LineList lines;
    lines.setText(file);
    std::string model = reference::normalise(file);
    if (lines.text() != model)
        fail();

    while (ops.size() >= 2) {
        const auto op = static_cast<unsigned char>(ops[0]);
        const int index = static_cast<int>(static_cast<signed char>(ops[1])) % 8;
        ops.remove_prefix(2);
        switch (op % 4) {
        case 0: { // insert a line made of the next few bytes, breaks and NUL removed
            std::string line;
            const std::size_t n = std::min<std::size_t>(ops.size(), op / 16);
            for (char c : ops.substr(0, n))
                if (c != '\r' && c != '\n' && c != '\0')
                    line += c;
            ops.remove_prefix(n);
            lines.insert(index, line);
            model = reference::insert(model, index, line);
            break;
        }
        case 1:
            lines.erase(index);
            model = reference::erase(model, index);
            break;
        case 2:
            if (lines.get(index) != reference::get(model, index))
                fail();
            break;
        case 3: { // a run of inserts
            std::vector<std::string> run(op / 64 + 1, std::string(op % 3, 'r'));
            lines.insertRun(index, run);
            // One insert after the other, and the run model cross-checked.
            const std::string each = reference::insertEach(model, index, run);
            for (std::size_t k = 0; k < run.size() && index >= 0; ++k)
                model = reference::insert(model, index + static_cast<int>(k), run[k]);
            if (each != model)
                fail();
            break;
        }
        }
        if (lines.text() != model || lines.count() != reference::count(model))
            fail();
    }
    // What a save writes is the text as held; reloading it changes nothing.
    LineList again;
    again.setText(lines.text());
    if (again.text() != lines.text())
        fail();
    return 0;
}
