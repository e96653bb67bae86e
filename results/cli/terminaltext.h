#pragma once

#include <string>
#include <string_view>

// The texts velunor-convert writes to the terminal.

// A line for the terminal: the bytes a terminal takes as commands (C0 and
// C1 controls, DEL) are shown as \xNN, so that a name or a value read from a
// file cannot drive it. Everything else, Polish letters and 8-bit text from
// the files included, stays as it is.
std::string forTerminal(std::string_view text);
