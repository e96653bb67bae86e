#pragma once

// The fixture of the file tests: a scratch folder and the message of the
// UserError a call throws.

#include "common/usererror.h"
#include "tests/support/scratchfolder.h"

#include <filesystem>
#include <iterator>
#include <string>

class FileTest : public ScratchFolderTest {
protected:
    // Runs `body` and returns the message of the UserError it throws.
    template <typename Body> static std::string errorOf(Body body) {
        try {
            body();
        } catch (const UserError& e) {
            return e.what();
        }
        return "(no error)";
    }

    std::size_t entries() const {
        using std::filesystem::directory_iterator;
        return static_cast<std::size_t>(
            std::distance(directory_iterator(mDir), directory_iterator()));
    }
};
