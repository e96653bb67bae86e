#pragma once

// The system's own Windows-1250 converter, as an independent reference for
// the assigned bytes: iconv on POSIX (cp1250reference_posix.cpp),
// MultiByteToWideChar on Windows (cp1250reference_win32.cpp). A failed
// conversion fails the running test.
char16_t systemCp1250(unsigned char byte);
