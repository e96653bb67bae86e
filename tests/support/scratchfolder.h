#pragma once

// A fixture base for tests that work on real files: a fresh folder of its
// own per test (ctest runs the cases as parallel processes), removed with
// everything in it afterwards, and whole-file read and write helpers.
// Plain C++: the core's tests use it without Qt.

#include "tests/support/filebytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class ScratchFolderTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velunor-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        mDir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(mDir, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(mDir, ignored);
    }

    std::string path(const std::string& name) const { return (mDir / name).string(); }

    static void write(const std::string& file, const std::string& bytes) {
        writeFileBytes(file, bytes);
    }
    static std::string read(const std::string& file) { return readFileBytes(file); }

    std::filesystem::path mDir;
};
