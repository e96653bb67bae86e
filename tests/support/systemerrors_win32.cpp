#include "tests/support/systemerrors.h"

#include <windows.h>

const int kNoSuchFile = ERROR_FILE_NOT_FOUND;
const int kNoSuchFolder = ERROR_PATH_NOT_FOUND;
// CreateFileW refuses to open a folder as a file so.
const int kAFolder = ERROR_ACCESS_DENIED;
// A name with a line break in it is no valid Windows name.
const int kNameWithALineBreak = ERROR_INVALID_NAME;
