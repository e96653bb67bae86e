#pragma once

// The safe save of a file, whole or in pieces.

#include "common/os/error.h"
#include "common/os/identity.h"

#include <optional>
#include <string>
#include <string_view>

namespace os {

class Folder;

// The safe save described at saveFileSafely in common/safefile.h: through a
// temporary file in the target's folder that replaces the target only once
// it is complete.
[[nodiscard]] FileFailure saveFile(const std::string& path, std::string_view bytes);

// What the save can be made to meet on any disk, so that tests reach the
// paths that only some file systems and systems take. Nothing else sets
// them.
struct SaveFaults {
    // The file system makes no unnamed files (POSIX: no O_TMPFILE, as on
    // FUSE and many network file systems).
    bool noUnnamedFiles = false;
    // No file at all can be made beside the target, so it is written in place.
    bool noTemporary = false;
    // Reserving a file's size for a write in place fails with this code (0:
    // as the system answers).
    ErrorCode reserveError = 0;
    // Making the save's file fails with this code, before anything is
    // written (0: as the system answers), as a volume out of inodes does.
    ErrorCode createError = 0;
};
void setSaveFaults(const SaveFaults& faults) noexcept;

// A run of many saves (the modules of all points): what every save asks of
// the process alone (on POSIX the mask of new files' rights, the file-size
// limit and the effective user) is asked once, when the run begins, and the
// saves of the thread that began it take it from there for as long as the
// run lives; runs nest. Saves outside a run ask each time, so that a test
// that changes these in-process between saves still meets what it set. On
// Windows there is nothing of the kind to keep.
class SaveRun {
public:
    SaveRun();
    SaveRun(const SaveRun&) = delete;
    SaveRun& operator=(const SaveRun&) = delete;
    ~SaveRun();

private:
    struct State;
    State* mState;
};

// The safe save of one file whose bytes come in pieces: a temporary file
// beside the target takes them and replaces the target only at finish(),
// as saveFile does. Made only for a regular file or a new one: any other
// kind of target (a link among them) is refused at begin() with ELOOP /
// ERROR_CANT_ACCESS_FILE, so that the caller saves it with saveFile. A save
// that is not finished leaves the target as it was and no temporary behind.
class PendingSave {
public:
    PendingSave();
    PendingSave(const PendingSave&) = delete;
    PendingSave& operator=(const PendingSave&) = delete;
    ~PendingSave();

    [[nodiscard]] FileFailure begin(const Folder& folder, const std::string& name);
    [[nodiscard]] FileFailure write(std::string_view bytes);
    [[nodiscard]] FileFailure finish();

private:
    struct State;
    State* mState;
};

// Where a save of `path` would make its file when there is none yet and the
// path's text does not tell (fileKey reads the rest from it): through a link
// to nothing at its end, the name the link leads to, at the end of a chain,
// since a save finds the file there once another save has made it; a path
// too long for the system to take whole, walked as the save walks it. The
// folder the file would be made in and its name there; empty otherwise.
// Always empty on Windows, where a save puts its new file in a link's own
// place.
struct NewFilePlace {
    FileIdentity folder;
    std::string name;
};
std::optional<NewFilePlace> newFilePlace(const std::string& path);

// The error the save (saveFile) would fail with for `path` before it wrote
// anything, seen without writing: the folder missing or not a folder, a
// folder or a FIFO in the file's place, no right to write there, a
// read-only file on Windows. 0 when nothing is seen; the save may still
// fail on what only the write finds (a full disk).
ErrorCode saveTargetError(const std::string& path);

} // namespace os
