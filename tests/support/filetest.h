#pragma once

// The fixture of the file tests: a scratch folder, and errorOf for the
// message of the UserError a call throws.

#include "common/os/save.h"
#include "tests/support/errortext.h"
#include "tests/support/scratchfolder.h"

#include <filesystem>
#include <iterator>
#include <string>

class FileTest : public ScratchFolderTest {
protected:
    // How many entries the folder (or `folder`) holds.
    std::size_t entries() const { return entries(mDir); }
    std::size_t entries(const std::filesystem::path& folder) const {
        using std::filesystem::directory_iterator;
        return static_cast<std::size_t>(
            std::distance(directory_iterator(folder), directory_iterator()));
    }
};

// For cases that set the save's faults through the seam: none is left set
// for the next case, whatever this one failed on.
template <class Base> class ClearsSaveFaults : public Base {
protected:
    void TearDown() override {
        os::setSaveFaults({});
        Base::TearDown();
    }
};
