#pragma once

// How the fuzz targets read their input: two parts, separated by the first
// 0xFE byte (the seed corpus is written the same way). Without one, the
// second part is empty.

#include "common/linelist.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

inline std::pair<std::string_view, std::string_view> splitFuzzInput(const std::uint8_t* data,
                                                                    std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto cut = input.find('\xFE');
    if (cut == std::string_view::npos)
        return {input, {}};
    return {input.substr(0, cut), input.substr(cut + 1)};
}

// The two parts as the texts of two boxes, loaded as setText loads them.
struct FuzzLists {
    LineList first;
    LineList second;
};
inline FuzzLists splitFuzzInputIntoLists(const std::uint8_t* data, std::size_t size) {
    const auto [first, second] = splitFuzzInput(data, size);
    FuzzLists lists;
    lists.first.setText(first);
    lists.second.setText(second);
    return lists;
}
