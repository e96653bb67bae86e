#pragma once

// The operating system below the core: files, memory, processes, the
// console and error texts. One interface with two sides chosen at build
// time: os_posix.cpp (Linux and other POSIX systems) and os_win32.cpp
// (Windows). Everything else in the program is the same on both.
//
// Paths are UTF-8 throughout the program; the Windows side turns them into
// UTF-16 at every system call and back.
//
// Failures: a call that can fail reports the system's code (ErrorCode, 0
// for success; the save reports the step that failed with it, FileFailure).
// Nothing here throws or builds a text the user reads: common/fileerror.h
// and common/safefile.h turn codes into the exact messages. By design two
// calls report nothing: allocateBig answers nullptr (the caller then says
// "Out of memory"), and startWindowsProgram, the program's last act,
// ignores every failure.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace os {

// A system error code: errno on POSIX, GetLastError() on Windows.
using ErrorCode = int;

// The system's message for `code` in the user's language (the locale set at
// start-up on POSIX, the user's interface language on Windows), untrimmed.
std::string errorText(ErrorCode code);

// `path` made absolute against the working directory (not normalised on
// POSIX; on Windows the system's full path, "C:\...").
std::string fullPath(const std::string& path);

// The absolute path of the file `path` leads to, as the loads and saves
// find it. POSIX: walked as they walk it, every link and ".." followed on
// disk, so that the path names the file itself ("work/link/../FT01.F85"
// with work/link -> ../real/sub is ".../real/FT01.F85"); a name still to be
// made is the path of its nearest existing folder so resolved, then the rest
// of the name. Windows: the system's full path (fullPath), which resolves
// ".." as the system does when it opens the file and keeps the
// "\\server\share\" and "\\?\" forms.
std::string resolvedPath(const std::string& path);

struct FileStamp;

// A file open for reading, in binary mode. Opening never waits and refuses
// anything that is not a regular file (a folder, a FIFO, a device) with an
// error code whose text fits, so that no read can block.
class InputFile {
public:
    InputFile() = default;
    InputFile(InputFile&& other) noexcept
        : mHandle(std::exchange(other.mHandle, -1))
        , mSize(other.mSize) {}
    InputFile(const InputFile&) = delete;
    InputFile& operator=(InputFile&&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Returns 0 or the error.
    ErrorCode open(const std::string& path);
    // The size the file had when opened.
    std::uint64_t size() const noexcept { return mSize; }
    // Reads up to `n` bytes into `into`; `got` is 0 at the end of the file.
    // Returns 0 or the error.
    ErrorCode read(char* into, std::size_t n, std::size_t& got);
    // The next read starts `offset` bytes from the file's start. Returns 0
    // or the error.
    ErrorCode seek(std::uint64_t offset);
    // What the open file is now (FileStamp below). Returns 0 or the error.
    ErrorCode stamp(FileStamp& into) const;

private:
    std::intptr_t mHandle = -1;
    std::uint64_t mSize = 0;
};

// Makes the folder `path` (its parent must exist), its path walked as the
// save walks a file's (common/safefile.h: links in shared sticky folders).
// Returns 0 when it was made or a folder of that name was there already, or
// the error (POSIX: ENOTDIR where a file of another kind has the name;
// Windows: ERROR_INVALID_NAME for a name ending in "." or " ", which the
// system would drop, so that the files saved into it would be looked for
// where there is no folder).
ErrorCode makeFolder(const std::string& path);

// The SHA-256 digest of a run of bytes given piece by piece: on POSIX
// systems by the nettle library, on Windows by the system's CNG (BCrypt).
class Sha256 {
public:
    Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    ~Sha256();

    void add(std::string_view bytes);
    // The digest of everything added. Ends the run: nothing may be added
    // afterwards.
    std::array<std::uint8_t, 32> finish();

private:
    struct State;
    State* mState;
};

// What a file operation could not do, and the system's code for why. The
// seam builds no message: common/safefile.h turns a failure into the text
// the user reads.
struct FileFailure {
    enum class Step {
        None,   // nothing failed
        Create, // the file could not be made, opened for writing or put in place
        Write,  // the bytes could not all be written and flushed
    };
    Step step = Step::None;
    ErrorCode code = 0;
    explicit operator bool() const noexcept { return step != Step::None; }
};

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

// Large blocks of zero-filled memory straight from the system, for buffers
// of many megabytes. Sizes are multiples of bigBlockUnit().
std::size_t bigBlockUnit() noexcept;
// nullptr when the memory cannot be had.
void* allocateBig(std::size_t size) noexcept;
// Grows a block keeping its bytes, moving it where the system allows; nullptr
// when it cannot grow without a copy (the block is then unchanged).
void* growBig(void* block, std::size_t oldSize, std::size_t newSize) noexcept;
void freeBig(void* block, std::size_t size) noexcept;

// The processors this process may run on (its affinity, not the machine's
// count), at least 1.
unsigned usableProcessors() noexcept;

// Starts the Windows program file `program` (the whole path names it, no
// arguments) with its window hidden, never waiting for it. On Windows the
// program itself is started; elsewhere through `wine` found on PATH, and
// only when the program file is in Wine's prefix (isInWinePrefix in
// common/wineprefix.h; see common/ui/programstart.h). Every failure is
// ignored.
void startWindowsProgram(const std::string& program) noexcept;

// The command-line arguments after the program name, as UTF-8 (on Windows
// read from the UTF-16 command line; `argv` is then not used).
std::vector<std::string> commandLineArguments(int argc, char** argv);

enum class Stream { Output, Error };
// Writes UTF-8 text to standard output or standard error: as characters to
// a Windows console, as the bytes themselves to a file or a pipe. Returns 0
// or the error of the write that failed.
ErrorCode writeStandard(Stream stream, std::string_view utf8);

// Whether the stream reaches a terminal (a console on Windows), where a
// line can be rewritten in place.
bool isTerminal(Stream stream) noexcept;

// Set-up of a command-line program: system error texts in the user's
// language, and failed writes reported as errors rather than by a signal
// that ends the process.
void initCommandLineProgram();

// Makes standard output and standard error reach the console the program
// was started from. A Windows program with windows only has none of its
// own: where it inherited no handles it attaches to its parent's console, if
// there is one. Returns false when either stream still leads nowhere (started
// from Explorer or a shortcut); always true on POSIX.
bool attachParentConsole();

// Whether the default Qt platform reaches the desktop through DISPLAY or
// WAYLAND_DISPLAY: true on POSIX (X11, Wayland), false on Windows.
bool desktopNeedsDisplayVariable() noexcept;

// The user's own Documents folder, where a program started in its install
// folder begins its work instead; empty where the system names none (POSIX,
// where the desktop starts programs in the home folder).
std::string documentsFolder();

// A UTF-8 path as a std::filesystem path and back. (A plain std::string is
// read in the system's 8-bit code page on Windows.)
inline std::filesystem::path toPath(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string fromPath(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

// Which file a name leads to, as the system itself decides it.

// The identity of an existing file, the same for every name of it: hard
// links, a symbolic link or a bind mount on the way, and on Windows every
// spelling (letter case, "\\?\" and "\\.\" forms, the 8.3 short name).
// POSIX: the device and the inode number; Windows: the volume's serial
// number and the file ID.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t fileHigh = 0;
    std::uint64_t file = 0;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};
// The identity of what `path` leads to, links followed; empty when nothing
// is found there (or it cannot be looked at). On POSIX a path of any
// length, as the loads and saves (InputFile, saveFile) take it. A device
// name is never opened for it on Windows.
std::optional<FileIdentity> fileIdentity(const std::string& path);

// Which file, of what size, last written when: two stamps of one name that
// differ mean that the bytes read under it may differ. POSIX: the device,
// the inode, the size, the times of the last write and of the last change
// (which no program can set back); Windows: the volume, the file ID, the
// size and the time of the last write.
struct FileStamp {
    FileIdentity identity;
    std::uint64_t size = 0;
    std::int64_t written = 0;
    std::int64_t changed = 0;
    friend auto operator<=>(const FileStamp&, const FileStamp&) = default;
};

// A folder held open while a run writes many files into it and into the
// folders under it: each file is reached from the open folder, not by its
// path again, so that a link or a folder put on the way meanwhile leads
// nowhere else. On Windows, which reaches files by path, the folder keeps
// its path and its identity.

// What a name in a folder is, the name itself looked at (a link is a link).
enum class EntryKind { None, File, Folder, Link, Fifo, Socket, Device };
struct FolderEntry {
    EntryKind kind = EntryKind::None;
    // What it leads to, links followed (None when nothing is there).
    EntryKind leadsTo = EntryKind::None;
    std::optional<FileIdentity> identity;
    // The name's own identity, a link's own and not what it leads to: a
    // link put in its place (or moved there) is another.
    std::optional<FileIdentity> self;
};

// Whether `code` says that the volume has no room left in any form: no
// space, no free inode, a quota, the file-size limit.
bool isOutOfRoom(ErrorCode code) noexcept;

class Folder {
public:
    Folder() = default;
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    bool isOpen() const noexcept;
    // Opens the folder `path`, walked as the loads walk a path. 0 or the
    // error (ENOTDIR / ERROR_DIRECTORY where it is no folder).
    ErrorCode open(const std::string& path);
    // Opens the folder `name` of this folder into `into`, making it when
    // nothing has that name. A link there is followed only when
    // `followLink` (ELOOP / ERROR_CANT_ACCESS_FILE otherwise).
    ErrorCode openChild(const std::string& name, bool followLink, Folder& into) const;
    // What `name` in this folder is. 0 also when nothing has that name.
    ErrorCode look(const std::string& name, FolderEntry& into) const;
    // The folder itself: its identity, and whether it has been removed or
    // renamed since it was opened (its path no longer leads to it).
    std::optional<FileIdentity> identity() const;
    bool gone() const;
    // The names of its entries ("." and ".." left out).
    ErrorCode list(std::vector<std::string>& names) const;
    // The safe save of saveFile for the file `name` of this folder. A name
    // that is a link or no regular file is saved as saveFile saves it.
    [[nodiscard]] FileFailure save(const std::string& name, std::string_view bytes) const;
    // Takes the lock of the file `name` in this folder (made when missing)
    // for as long as this Folder is open, without waiting; the system
    // releases it when the process ends in any way. `busy` is true when
    // another holder has it (the answer is then 0).
    ErrorCode lock(const std::string& name, bool& busy);

private:
    friend class PendingSave;
    std::intptr_t mHandle = -1;
    std::intptr_t mLock = -1;
    std::string mPath;
    std::optional<FileIdentity> mIdentity;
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

// A part of a path as the file system compares names: on Windows in upper
// case by the invariant rules, as NTFS and FAT fold letter case; elsewhere
// the bytes themselves.
std::string nameAsCompared(std::string_view name);

// Whether the system keeps the device names (CON, PRN, AUX, NUL, COM1,
// LPT1, ...) in every folder, whatever the extension: Windows does.
bool reservesDeviceNames() noexcept;

// Whether `path` leads to something that is not a file or a folder on a
// disk: on Windows where what it names opens as a device, a pipe or a
// console (a link to one, a drive letter given to one); false for a name
// that leads to nothing yet. The text of the path is not looked at
// (windowsDevicePath in common/devicename.h does that). Always false on
// POSIX, where a save writes a device in place on purpose (/dev/stdout).
bool leadsToDevice(const std::string& path);

// The error the save (saveFile) would fail with for `path` before it wrote
// anything, seen without writing: the folder missing or not a folder, a
// folder or a FIFO in the file's place, no right to write there, a
// read-only file on Windows. 0 when nothing is seen; the save may still
// fail on what only the write finds (a full disk).
ErrorCode saveTargetError(const std::string& path);

// The system's own way to ask a command-line program for help besides
// "--help" and "-h": "/?" on Windows; empty elsewhere, where "/?" is a path.
std::string_view helpSwitch() noexcept;

} // namespace os
