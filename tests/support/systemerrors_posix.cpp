/*
 * Defines the expected codes as errno values; the header's `extern` makes them linkable.
 */
#include "tests/support/systemerrors.h"

#include <cerrno>

const int kNoSuchFile = ENOENT;
const int kNoSuchFolder = ENOENT;
const int kAFolder = EISDIR;
// POSIX names may hold line breaks, so the file is merely missing.
const int kNameWithALineBreak = ENOENT;
