#pragma once

// The fixture of the file tests: a scratch folder, and errorOf for the
// message of the UserError a call throws.

#include "tests/support/errortext.h"
#include "tests/support/scratchfolder.h"

#include <filesystem>
#include <iterator>
#include <string>

class FileTest : public ScratchFolderTest {
protected:
    std::size_t entries() const {
        using std::filesystem::directory_iterator;
        return static_cast<std::size_t>(
            std::distance(directory_iterator(mDir), directory_iterator()));
    }
};
