#pragma once

// Small ATP and COMTRADE files written from their layouts, for the readers'
// tests and the fuzz seeds.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace atpfiles {

inline void putInt(std::string& bytes, std::size_t at, std::int32_t value) {
    if (bytes.size() < at + 4)
        bytes.resize(at + 4);
    std::memcpy(bytes.data() + at, &value, 4);
}

inline void appendFloat(std::string& bytes, float value) {
    char raw[4];
    std::memcpy(raw, &value, 4);
    bytes.append(raw, 4);
}

// A name padded to its 6 characters.
inline std::string field6(const std::string& name) {
    return (name + "      ").substr(0, 6);
}

struct NewRow {
    std::string code;
    std::string from;
    std::string to;
};

// The newer layout: 0x84, the date, the step at 40, twice the number of
// variables at 48, the 1-based position of the samples at 52, the rows,
// then `steps` rows of floats (the time, then a value a variable).
inline std::string newLayout(const std::vector<NewRow>& rows,
                             const std::vector<std::vector<float>>& steps, float dt) {
    std::string bytes(76, '\0');
    bytes[0] = '\x84';
    bytes.replace(1, 19, "31-Oct-96  03.13.56");
    std::memcpy(bytes.data() + 40, &dt, 4);
    putInt(bytes, 48, static_cast<std::int32_t>(2 * rows.size()));
    putInt(bytes, 52, static_cast<std::int32_t>(76 + 16 * rows.size() + 1));
    for (const NewRow& row : rows)
        bytes += (std::string(4, ' ') + row.code).substr(row.code.size()) + field6(row.from) +
                 field6(row.to);
    for (const auto& step : steps)
        for (const float value : step)
            appendFloat(bytes, value);
    return bytes;
}

// The older layout: the date, seven integers, a table of `before` names,
// the node-name table, the index pairs, the samples.
inline std::string oldLayout(const std::vector<std::string>& before,
                             const std::vector<std::string>& nodes,
                             const std::vector<std::pair<int, int>>& pairs,
                             const std::vector<std::vector<float>>& steps) {
    std::string bytes = "18-Apr-92  23.36.58";
    const auto count = [](std::size_t n) { return static_cast<std::int32_t>(n); };
    const std::size_t start = 19 + 28 + 6 * (before.size() + nodes.size()) + 8 * pairs.size();
    std::size_t end = start;
    for (const auto& step : steps)
        end += 4 * step.size();
    putInt(bytes, 19, count(nodes.size()));
    putInt(bytes, 23, count(pairs.size()));
    putInt(bytes, 27, count(2 * pairs.size()));
    putInt(bytes, 31, count(before.size()));
    putInt(bytes, 35, 0);
    putInt(bytes, 39, count(start + 1));
    putInt(bytes, 43, count(end + 1));
    for (const auto& name : before)
        bytes += field6(name);
    for (const auto& name : nodes)
        bytes += field6(name);
    for (const auto& [from, to] : pairs) {
        putInt(bytes, bytes.size(), from);
        putInt(bytes, bytes.size(), to);
    }
    for (const auto& step : steps)
        for (const float value : step)
            appendFloat(bytes, value);
    return bytes;
}

} // namespace atpfiles
