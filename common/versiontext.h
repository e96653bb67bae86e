#pragma once

#include <string>
#include <string_view>

// What `--version` prints for one of our programs: "<program> <version>",
// then the licence line; every line ends with LF.
std::string versionText(std::string_view program);
