/*
 * Turns the error codes returned by the os layer into exceptions that carry the path.
 */
#include "common/safefile.h"

#include "common/fileerror.h"
#include "common/os/error.h"
#include "common/os/save.h"

ReadableFile openFileForReading(const std::string& path) {
    ReadableFile file;
    if (const os::ErrorCode error = file.open(path))
        throwCannotOpen(path, error);
    return file;
}

void saveFileSafely(const std::string& path, std::string_view bytes) {
    const os::FileFailure failure = os::saveFile(path, bytes);
    switch (failure.step) {
    case os::FileFailure::Step::None:
        return;
    case os::FileFailure::Step::Create:
        // This call must not return: there is no break, so control would run on into the Write
        // case and throw the wrong error.
        throwCannotCreate(path, failure.code);
    case os::FileFailure::Step::Write:
        throw StreamWriteError(path, failure.code);
    }
}

void checkSaveTarget(const std::string& path) {
    // Zero means no obstacle was found; a later save can still fail.
    if (const os::ErrorCode error = os::saveTargetError(path))
        throwCannotCreate(path, error);
}
