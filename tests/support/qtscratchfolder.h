#pragma once

// The scratch folder of the window tests: its paths also as Qt gives them
// to the windows (a dialog's answer), UTF-8 on every system.

#include "common/ui/corebytes.h"
#include "tests/support/scratchfolder.h"

#include <QString>

#include <string>

class QtScratchFolderTest : public ScratchFolderTest {
protected:
    // path() as a QString.
    QString qpath(const std::string& name) const { return fromCore(path(name)); }
};
