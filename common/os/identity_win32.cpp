// File identities on Windows.

#include "common/os/identity.h"

#include "common/os/win32.h"

#include "common/devicename.h"

#include <windows.h>

#include <cstring>

namespace os {

using namespace win32;

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    // Opening a device name would open the device (a serial port, say).
    if (windowsDeviceName(path))
        return std::nullopt;
    Handle file(CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid() || GetFileType(file.h) != FILE_TYPE_DISK)
        return std::nullopt;
    // The 128-bit ID where the file system gives one (ReFS needs all of
    // it); the 64-bit one of every Windows otherwise.
    FILE_ID_INFO id{};
    if (GetFileInformationByHandleEx(file.h, FileIdInfo, &id, sizeof id)) {
        FileIdentity identity{id.VolumeSerialNumber, 0, 0};
        static_assert(sizeof id.FileId.Identifier == 2 * sizeof(std::uint64_t));
        std::memcpy(&identity.file, id.FileId.Identifier, sizeof identity.file);
        std::memcpy(&identity.fileHigh, id.FileId.Identifier + sizeof identity.file,
                    sizeof identity.fileHigh);
        return identity;
    }
    BY_HANDLE_FILE_INFORMATION details{};
    if (!GetFileInformationByHandle(file.h, &details))
        return std::nullopt;
    return FileIdentity{details.dwVolumeSerialNumber, 0,
                        (std::uint64_t{details.nFileIndexHigh} << 32) | details.nFileIndexLow};
}

} // namespace os
