#pragma once

#include "common/os.h"

#include <string>
#include <string_view>

// A file opened for reading (the system's handle is closed with it).
using ReadableFile = os::InputFile;

// Opens `path` for reading. Only a regular file is taken, and the open
// never waits: a FIFO, a socket, a device or a folder is refused before
// anything is read. Every file the program reads is opened here.
//
// Throws UserError "Cannot open file \"<full path>\". <system text>" (on
// Linux "Is a directory" for a folder, "Operation not supported" for the
// other kinds; on Windows the system refuses a folder, "Access is denied",
// and "The request is not supported" is given for the other kinds).
ReadableFile openFileForReading(const std::string& path);

// Writes `bytes` to `path` so that a failure never leaves a half-written
// file (os::saveFile). The bytes go to a temporary file in the target's folder that has no
// name until it is complete (where the file system allows; otherwise a
// hidden named one), is flushed to disk, and then replaces the target in
// one rename; on any failure an existing target is untouched and no
// temporary stays behind. An existing target keeps its permission bits and,
// where the saving user may, its owner and group.
//
// Where no temporary can be made in that folder (no write right there, no
// free inode), an existing regular file is written in place: its new size
// is reserved first and checked against the file-size limit, so that a full
// disk, a quota or the limit fails before the first old byte changes.
//
// A symbolic link is followed by the system, which refuses a link that
// another user planted in a shared sticky folder; the link stays and its
// target is replaced. A character or block device is written to as it is;
// a folder, a FIFO or a socket is refused without waiting.
//
// On Windows the temporary file is a hidden one with a unique name, made
// only if no file has that name; it replaces an existing target through
// ReplaceFileW, which keeps the target's identity (creation time, security,
// streams), and the target's attributes are kept; a new target gets its
// name through MoveFileExW. A read-only target, or one that another program
// holds open without sharing it, is refused with "Cannot create file ..."
// and stays as it was. A link is followed by the system; a device is written
// to as it is, a pipe is refused.
//
// Throws UserError "Cannot create file ..." when the target cannot be
// created, "Stream write error" when the bytes cannot all be written.
void saveFileSafely(const std::string& path, std::string_view bytes);

// Throws the "Cannot create file ..." UserError that saveFileSafely would
// throw for `path` before writing anything, where that can be seen without
// writing (os::saveTargetError): so that a program writing several files
// finds a file it cannot write before it writes the others.
void checkSaveTarget(const std::string& path);
