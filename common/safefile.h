#pragma once

#include <string>
#include <string_view>

// Writes `bytes` to `path` so that a failure never leaves a half-written
// file: the bytes go to a temporary file in the target's folder, which is
// flushed to disk and renamed over the target only when all is written; on
// any failure the temporary is removed and an existing target is untouched.
// Where no temporary can be made in that folder, or the target exists and is
// not a regular file (a device, a FIFO), the bytes are written in place. A
// symbolic link is followed; an existing target keeps its permission bits.
//
// Throws UserError "Cannot create file ..." when the target cannot be
// created, "Stream write error" when a write is cut short.
void saveFileSafely(const std::string& path, std::string_view bytes);
