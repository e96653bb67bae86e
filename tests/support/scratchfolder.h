#pragma once

// The fixture base for every test that works on real files: a fresh folder
// of its own per test (ctest runs the cases as parallel processes), removed
// with everything in it afterwards. The working directory the test started
// in is restored too, since the file dialogs move it into the chosen file's
// folder. Files are read and written with tests/support/filebytes.h.
// Plain C++: the core's tests use it without Qt.

#include "tests/support/filebytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class ScratchFolderTest : public testing::Test {
protected:
    void SetUp() override {
        mStartDir = std::filesystem::current_path();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velunor-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        mDir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::current_path(mStartDir, ignored);
        std::filesystem::permissions(mDir, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(mDir, ignored);
    }

    // The full path of `name` in the folder.
    std::string path(const std::string& name) const { return (mDir / name).string(); }
    // Makes the folder the working directory, for code that takes plain
    // file names.
    void enterFolder() const { std::filesystem::current_path(mDir); }

    std::filesystem::path mDir;

private:
    std::filesystem::path mStartDir;
};
