#pragma once

// A LineList holding `bytes` as a memo takes them (setText), with the
// memo's capacity unless told otherwise.

#include "common/linelist.h"

#include <cstddef>
#include <string_view>

inline LineList fromText(std::string_view bytes, std::size_t capacity = LineList::kMemoCapacity) {
    LineList lines(capacity);
    lines.setText(bytes);
    return lines;
}
