#pragma once

// The system error codes behind the file messages tests expect, for
// systemErrorText(): the codes differ from system to system, so each system
// has a file of its own (systemerrors_posix.cpp, systemerrors_win32.cpp)
// that CMake chooses.

extern const int kNoSuchFile;
extern const int kNoSuchFolder;
// Opening a folder as a file.
extern const int kAFolder;
// A name with a line break in it.
extern const int kNameWithALineBreak;
