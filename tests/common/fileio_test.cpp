// File behaviour that is the same on every system. The system's error texts
// differ: the cases name the error codes and the texts come from the system.

#include "common/fileerror.h"
#include "common/filereader.h"
#include "common/linelist.h"
#include "common/os/paths.h"
#include "common/safefile.h"
#include "tests/common/joinedpaths.h"
#include "tests/support/filetest.h"
#include "tests/support/systemerrors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each system's table is in its own file.
TEST_P(Joined, PutsOneSeparatorBetweenThePartsAndKeepsTheFolderForm) {
    const std::vector<std::string>& parts = GetParam().parts;
    const std::string joined = parts.size() == 2 ? os::joined(parts[0], parts[1])
                                                 : os::joined(parts[0], parts[1], parts[2]);
    EXPECT_EQ(joined, GetParam().joined);
}

TEST_F(FileTest, LoadReadsEveryByteAndSaveWritesTheTextAsHeld) {
    std::string bytes;
    for (int b = 1; b <= 0xFF; ++b)
        bytes += static_cast<char>(b);
    writeFileBytes(path("in.txt"), bytes + std::string("\0tail", 5));
    LineList lines;
    lines.loadFromFile(path("in.txt"));
    lines.saveToFile(path("out.txt"));

    std::string expected = bytes;
    // Only the breaks change: the lone LF (0x0A) and the lone CR (0x0D).
    // 0x1A, which ends a text-mode read on Windows, is a byte like any other.
    expected.replace(expected.find('\n'), 1, "\r\n");
    expected.replace(expected.find("\x0B\x0C\r") + 2, 1, "\r\n");
    EXPECT_EQ(readFileBytes(path("out.txt")), expected);
}

// Reads at chosen places, from several threads at once: each gets the bytes
// of its own place, the last one fewer, and a place at or past the end none.
TEST_F(FileTest, ReadsAtTheirPlacesSideBySide) {
    std::string bytes;
    for (int i = 0; i < 300000; ++i)
        bytes += static_cast<char>('a' + i % 23);
    writeFileBytes(path("in.bin"), bytes);
    FileReader file(path("in.bin"));
    constexpr std::size_t kPiece = 65536;
    std::vector<std::string> pieces(6, std::string(kPiece, '#'));
    std::vector<std::size_t> got(pieces.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        threads.emplace_back(
            [&, i] { got[i] = file.readAt(pieces[i].data(), kPiece, (i == 5 ? 5 : i) * kPiece); });
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(got[i], kPiece) << i;
        EXPECT_EQ(pieces[i], bytes.substr(i * kPiece, kPiece)) << i;
    }
    ASSERT_EQ(got[4], bytes.size() - 4 * kPiece);
    EXPECT_EQ(pieces[4].substr(0, got[4]), bytes.substr(4 * kPiece));
    EXPECT_EQ(got[5], 0u);
    char one = 0;
    EXPECT_EQ(file.readAt(&one, 1, bytes.size()), 0u);
    EXPECT_EQ(file.readAt(&one, 1, bytes.size() - 1), 1u);
    EXPECT_EQ(one, bytes.back());
}

// A file whose breaks are all CR LF is held as read; any other is
// rewritten. Either way the list is what setText makes of the same bytes.
// Another program cuts the file short while its text is held (the windows
// copy the text out after the load): the text stays whole. A text that were
// the file's mapped pages would fault past the new end.
TEST_F(FileTest, AFileCutShortAfterTheLoadLeavesTheTextWhole) {
    std::string bytes;
    for (int i = 0; bytes.size() < (std::size_t{8} << 20); ++i)
        bytes += "line " + std::to_string(i) + "\r\n";
    writeFileBytes(path("in.txt"), bytes);
    LineList lines;
    lines.loadFromFile(path("in.txt"));
    fs::resize_file(path("in.txt"), 10);

    EXPECT_EQ(lines.text(), bytes);
    lines.loadFromFile(path("in.txt"));
    EXPECT_EQ(lines.text(), bytes.substr(0, 10));
}

TEST_F(FileTest, LoadHoldsWhatSetTextHoldsAndEditsNeverReachTheFile) {
    const std::string longLines = std::string(5000, 'a') + "\r\n" + std::string(3 << 20, 'b');
    for (const std::string& bytes :
         {std::string("one\r\ntwo\r\n"), std::string("one\r\ntwo"), std::string("a\r\nb\nc\rd\r"),
          std::string("x\r\ny\0z\r\n", 8), std::string("ends in CR\r"), longLines,
          longLines + "\r\nc\rd"}) {
        writeFileBytes(path("in.txt"), bytes);
        LineList loaded;
        loaded.loadFromFile(path("in.txt"));
        LineList expected;
        expected.setText(bytes);
        ASSERT_EQ(loaded.text(), expected.text());
        ASSERT_EQ(loaded.count(), expected.count());
        for (int i = 0; i < expected.count(); ++i)
            EXPECT_EQ(loaded.get(i), expected.get(i)) << i;

        loaded.erase(0);
        expected.erase(0);
        loaded.insert(1, "inserted");
        expected.insert(1, "inserted");
        EXPECT_EQ(loaded.text(), expected.text());
        EXPECT_EQ(readFileBytes(path("in.txt")), bytes);
    }
}

TEST_F(FileTest, LoadingAgainReplacesThePreviousText) {
    writeFileBytes(path("a"), "one\r\ntwo");
    writeFileBytes(path("b"), "three\n");
    LineList lines;
    lines.loadFromFile(path("a"));
    lines.loadFromFile(path("b"));
    EXPECT_EQ(lines.text(), "three\r\n");
}

TEST_F(FileTest, OpenErrorsNameTheFullPathAndTheSystemText) {
    LineList lines;
    lines.setText("kept");
    const std::string missing = path("missing.txt");
    EXPECT_EQ(errorOf([&] { lines.loadFromFile(missing); }),
              "Cannot open file \"" + missing + "\". " + systemErrorText(kNoSuchFile));
    EXPECT_EQ(errorOf([&] { lines.loadFromFile(mDir.string()); }),
              "Cannot open file \"" + mDir.string() + "\". " + systemErrorText(kAFolder));
    EXPECT_EQ(lines.text(), "kept");
}

TEST_F(FileTest, ARelativeNameIsShownWithTheWorkingDirectory) {
    const fs::path before = fs::current_path();
    fs::current_path(mDir);
    const std::string expected = (fs::current_path() / "pusty.mod").string();
    LineList lines;
    const std::string message = errorOf([&] { lines.loadFromFile("pusty.mod"); });
    fs::current_path(before);
    EXPECT_EQ(message, "Cannot open file \"" + expected + "\". " + systemErrorText(kNoSuchFile));
}

TEST_F(FileTest, CreateErrors) {
    const std::string inMissingFolder = (mDir / "no" / "such" / "folder" / "out.mod").string();
    EXPECT_EQ(errorOf([&] { saveFileSafely(inMissingFolder, "x"); }),
              "Cannot create file \"" + inMissingFolder + "\". " + systemErrorText(kNoSuchFolder));
    fs::create_directory(path("folder"));
    EXPECT_EQ(errorOf([&] { saveFileSafely(path("folder"), "x"); }),
              "Cannot create file \"" + path("folder") + "\". " + systemErrorText(kAFolder));
    EXPECT_EQ(entries(), 1u) << "a temporary file was left behind";
}

TEST_F(FileTest, SavingReplacesTheTargetAndLeavesNoTemporary) {
    writeFileBytes(path("transit.mod"), "old and longer");
    saveFileSafely(path("transit.mod"), "new\r\n");
    EXPECT_EQ(readFileBytes(path("transit.mod")), "new\r\n");
    saveFileSafely(path("empty.mod"), "");
    EXPECT_TRUE(fs::exists(path("empty.mod")));
    EXPECT_EQ(fs::file_size(path("empty.mod")), 0u);
    EXPECT_EQ(entries(), 2u);
}

} // namespace
