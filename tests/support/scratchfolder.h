#pragma once

// The fixture base for every test that works on real files: a fresh folder
// of its own per test (ctest runs the cases as parallel processes), removed
// with everything in it afterwards. The working directory the test started
// in is restored too, since the file dialogs move it into the chosen file's
// folder. Files are read and written with tests/support/filebytes.h.
// Plain C++: the core's tests use it without Qt.

#include "tests/support/filebytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

// A new empty folder under the system's temporary folder, named `prefix`
// and a random part; empty when none could be made.
inline std::filesystem::path makeScratchFolder(const std::string& prefix) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error))
            return candidate;
    }
    return {};
}

class ScratchFolderTest : public testing::Test {
protected:
    void SetUp() override {
        mStartDir = std::filesystem::current_path();
        mDir = makeScratchFolder("velunor-test-");
        ASSERT_FALSE(mDir.empty());
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::current_path(mStartDir, ignored);
        std::filesystem::permissions(mDir, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(mDir, ignored);
    }

    // The full path of `name` in the folder; a "/" in `name` becomes the
    // system's separator, as in the full paths of the file messages.
    // Names are UTF-8 (a plain std::string would be read in the 8-bit code
    // page on Windows).
    std::string path(const std::string& name) const {
        const std::u8string utf8 =
            (mDir / std::filesystem::path(std::u8string(name.begin(), name.end())).make_preferred())
                .u8string();
        return std::string(utf8.begin(), utf8.end());
    }
    // Writes `bytes` to `name` in the folder, making the folders on its
    // way ("/" and UTF-8 as in path()).
    void writeFileIn(const std::string& name, std::string_view bytes) const {
        const std::filesystem::path file =
            mDir / std::filesystem::path(std::u8string(name.begin(), name.end()));
        std::filesystem::create_directories(file.parent_path());
        writeFileBytes(file, bytes);
    }
    // Makes the folder the working directory, for code that takes plain
    // file names.
    void enterFolder() const { std::filesystem::current_path(mDir); }

    std::filesystem::path mDir;

private:
    std::filesystem::path mStartDir;
};
