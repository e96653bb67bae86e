#pragma once

#include "common/os/identity.h"

#include <optional>
#include <string>
#include <vector>

// Whether a program's files meet: two outputs on one file would leave only
// the later one, and an output on an input would destroy a file the user
// still needs. Files are compared as the system finds them, not by the text
// of their names.

// What a name leads to. An existing file is its identity (os::fileIdentity),
// whatever name reaches it; a name that leads to nothing yet is the folder
// a save would make it in with its name there (os::newFilePlace: a link to
// nothing is the name it leads to), or else the nearest existing folder on
// its way with the rest of the name, as the file system compares names
// (os::nameAsCompared), so that two names of a file still to be made meet
// as well.
struct FileKey {
    std::optional<os::FileIdentity> found;
    std::string rest;
    friend auto operator<=>(const FileKey&, const FileKey&) = default;
};
FileKey fileKey(const std::string& path);

// One file that a run reads or writes.
struct FileUse {
    std::string path;
    // What the file is to the run, in Polish: "szablon", "moduł dla 'FT01.F85'".
    std::string role;
    bool written = false;
    // The role is a plural noun ("próbki"), so its verb takes the plural.
    bool plural = false;
};

// The first reason found why the run cannot write its files, as a Polish
// sentence ending in "; niczego nie zapisano"; empty when there is none:
// an output named after a device (deviceNameRefusal), then two outputs on
// one file, then an output on an input. Each name is looked at once and
// the names are sorted, so that many thousands of files take a moment.
std::optional<std::string> fileUseClash(const std::vector<FileUse>& uses);
