#pragma once

#include "common/os/files.h"

#include <string>
#include <string_view>

// A file opened for reading (the system's handle is closed with it).
using ReadableFile = os::InputFile;

// Opens `path` for reading. Only a regular file is taken, and the open
// never waits: a FIFO, a socket, a device or a folder is refused before
// anything is read. Every file the program reads is opened here, and its
// path is walked as the save walks it (links below).
//
// Throws UserError "Cannot open file \"<full path>\". <system text>" (on
// Linux "Is a directory" for a folder, "Operation not supported" for every
// other kind, a socket as well; on Windows the system refuses a folder,
// "Access is denied", and "The request is not supported" is given for the
// other kinds).
ReadableFile openFileForReading(const std::string& path);

// Writes `bytes` to `path` so that a failure never leaves a half-written
// file (os::saveFile). The bytes go to a temporary file in the target's
// folder that has no name until it is complete (where the file system
// allows; otherwise a hidden named one), is flushed to disk, and then
// replaces the target in one rename; on any failure an existing target is
// untouched and no temporary stays behind. An existing target keeps its
// permission bits and, where the saving user may, its owner and group.
//
// A named temporary is called "." + the target's name (its first characters
// where it is long) + ".zapis-velunor." + a hash of the whole name + "." +
// six random letters, which fits the folder's longest name whatever the
// target's. A save holds a lock on it (on Windows: keeps it open unshared)
// while it runs; a save killed meanwhile leaves it behind, and the next save
// of the same target removes every such file whose lock it can take and
// that belongs to the saving user or to the target's owner (on POSIX). No
// other file is touched.
//
// Only where no file at all can be made in that folder (no write right
// there, no free inode) is an existing regular file written in place: its
// new size is reserved first and checked against the file-size limit, so
// that a full disk, a quota or the limit fails before the first old byte
// changes. A process killed while it writes in place leaves the file mixed,
// new bytes followed by old ones: writing in place has no way round that.
// A new file written in place is made only when the volume has room for it
// and is removed again when its write fails.
//
// Every part of the path is walked as the kernel walks it, with the rule
// that the kernel applies where fs.protected_symlinks is 1 kept for every
// link on the way, also where the system has it switched off: a link in a
// world-writable sticky folder is followed only when it belongs to the
// saving user or to the folder's owner, and is otherwise refused with
// "Permission denied" before anything is written. A followed link stays and
// its target is replaced; a link to nothing is itself replaced by the new
// file. A character or block device is written to as it is; a folder, a
// FIFO or a socket is refused without waiting. A name that ends in "/"
// names a folder: "Not a directory" when a file has the name without it,
// "No such file or directory" when nothing has.
//
// On Windows the temporary file is hidden, made only if no file has its
// name, and replaces the target in one rename (MoveFileExW), carrying over
// the target's attributes and creation time. A read-only target, or one
// that another program holds open without sharing it, is refused with
// "Cannot create file ..." and stays as it was. A link is followed by the
// system; a device is written to as it is, a pipe is refused.
//
// Throws UserError "Cannot create file ..." when the target cannot be
// created, StreamWriteError ("Stream write error", with the path and the
// system's code) when the bytes cannot all be written.
void saveFileSafely(const std::string& path, std::string_view bytes);

// Throws the "Cannot create file ..." UserError that saveFileSafely would
// throw for `path` before writing anything, where that can be seen without
// writing (os::saveTargetError): so that a program writing several files
// finds a file it cannot write before it writes the others.
void checkSaveTarget(const std::string& path);
