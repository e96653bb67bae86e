#include "common/safefile.h"

#include "common/fileerror.h"

ReadableFile openFileForReading(const std::string& path) {
    ReadableFile file;
    if (const os::ErrorCode error = file.open(path))
        throwCannotOpen(path, error);
    return file;
}

void saveFileSafely(const std::string& path, std::string_view bytes) {
    os::saveFile(path, bytes);
}

void checkSaveTarget(const std::string& path) {
    if (const os::ErrorCode error = os::saveTargetError(path))
        throwCannotCreate(path, error);
}
