#pragma once

#include <optional>
#include <string>
#include <string_view>

// Windows keeps a few names for its devices in every folder: CON, PRN, AUX,
// NUL, COM0 to COM9, LPT0 to LPT9 (also with a superscript 1, 2 or 3),
// CONIN$ and CONOUT$. A file name whose part before the first "." is one of
// them, in any letter case and with any extension ("aux.mod", "Com1.tar.gz",
// "nul .txt"), opens the device instead of a file there.

// The device that the last part of `path` names by those rules, in upper
// case ("AUX"); empty when it names none. The rules alone, the same on every
// system: "\" and "/" both end a folder, a drive letter "C:" is no part of
// the name, and a ":" after the name (a stream, "COM1:") ends it.
std::optional<std::string> windowsDeviceName(std::string_view path);

// Whether `path` is written in a form that reaches Windows's device
// namespace rather than a file on a drive or a share: "\\.\..." (any
// device: "\\.\PhysicalDrive0", "\\.\pipe\x", even "\\.\C:\..."), and a
// "\\?\" or "\??\" path that goes on with neither a drive letter, "UNC\"
// nor "Volume{...}" ("\\?\GLOBALROOT\Device\Null"). Either separator. The
// rules alone, the same on every system.
bool windowsDevicePath(std::string_view path);

// Why `path` cannot name a file to be written on this system, in Polish:
// "nazwa 'aux.mod' oznacza w systemie Windows urządzenie AUX ...", or for a
// device path (windowsDevicePath) or one that leads to a device
// (os::leadsToDevice) "ścieżka '...' oznacza w systemie Windows urządzenie,
// a nie plik"; empty when it can (always on a system without device names,
// where these are ordinary names and a save writes a device in place).
std::optional<std::string> deviceNameRefusal(const std::string& path);

// As deviceNameRefusal, for a folder to be made: also a last part ending in
// "." or " ", which Windows drops from the name ("mods. " would be made as
// "mods"). Empty where the folder can be made under that name.
std::optional<std::string> folderNameRefusal(const std::string& path);

// Throws UserError "Nie można zapisać pliku \"<full path>\": <why>" when
// deviceNameRefusal gives a reason: the check a save chosen in a dialog
// passes before anything is written.
void refuseDeviceName(const std::string& path);
