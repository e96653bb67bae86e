/*
 * Checks the conversion of a whole results file, one module per point and a record beside them, by
 * what ends up on disk and what the calls return or throw. The fixture lays out a template and a
 * results file with two good and two unusable points; tests disturb that setting, convert, and
 * compare bytes, rows and messages. Expected modules are built by hand, apart from the converter.
 * Where order matters, a gate holds the hashing thread or the callback after the index until the
 * other side has done its step. The last tests call the summary and the CSV writer directly.
 */
#include "results/modulerecord.h"

#include "common/os/folder.h"

#include "tests/results/checksumgate.h"
#include "tests/support/errortext.h"
#include "tests/support/resultstext.h"
#include "tests/support/scratchfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

namespace {

// A value line with its break.
std::string value(const std::string& field) {
    return valueLine(field) + "\r\n";
}

// Four bytes a line, 20 in all. Added to the end of a results file, it changes the size without
// adding a point.
std::string tail() {
    std::string text;
    for (int i = 0; i < 5; ++i)
        text += " x\r\n";
    return text;
}

// The later fields of the fourth series: 600 of them, "  100001.5" ...
std::string laterField(int n) {
    // Ten characters, which the callers cut to nine: n = 1 ends up as "  100001.", with the
    // decimal point but without the 5.
    return "  " + std::to_string(100000 + n) + ".5";
}

// Four points: three samples; none; a first value that is no integer;
// 601 samples, of which the module takes 512.
std::string fourPoints() {
    std::string text =
        kMarker + "\r\n" + value("     1200") + value("   -850.5") + value("  31000.0") + tail();
    // The field 12.3 counts as no sample, so this point has a marker and a value line and still an
    // empty series.
    text += kMarker + "\r\n" + value("12.3") + tail();
    text += kMarker + "\r\n" + value("    427.5") + value("   1000.0") + tail();
    text += kMarker + "\r\n" + value("   100000");
    for (int n = 1; n <= 600; ++n)
        text += value(laterField(n).substr(0, 9));
    return text;
}

// The module by its rules: template lines 0 to 18, the assignment lines,
// then the rest of the template.
std::string moduleOf(const std::vector<std::string>& fields) {
    std::string text = templateText(19);
    for (std::size_t n = 0; n < fields.size() && n < 512; ++n)
        text += "W[" + std::to_string(n + 1) + "]:=" + fields[n] + "\r\n";
    return text + templateText(19, 20);
}

// The files are laid out anew for each test, so a test may rewrite or delete them. run() passes no
// callbacks and no options; a test that needs them calls convertAllPoints itself.
class AllPoints : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        writeFileBytes(path("FT01.F85"), fourPoints());
        writeFileBytes(path("pusty.mod"), templateText(20));
    }
    AllPointsResult run() {
        return convertAllPoints(path("FT01.F85"), path("pusty.mod"), path("out"), "velunor 9.9");
    }
};

TEST_F(AllPoints, EveryRowSaysWhatWasWrittenFromWhatOrWhyNot) {
    // Point 2 has no samples, so this older module must be neither overwritten nor removed, and
    // the refusal has to mention it.
    writeFileBytes(path("out/punkt-002/transit.mod"), "earlier\r\n");
    const AllPointsResult all = run();

    // 601 fields go in and moduleOf takes 512 of them, so the last assignment is W[512] with the
    // field of n = 511, "  100511.".
    std::vector<std::string> fourth{"   100000"};
    for (int n = 1; n <= 600; ++n)
        fourth.push_back(laterField(n).substr(0, 9));
    const std::string firstModule = moduleOf({"     1200", "   -850.5", "  31000.0"});
    const std::string fourthModule = moduleOf(fourth);
    EXPECT_EQ(readFileBytes(path("out/punkt-001/transit.mod")), firstModule);
    EXPECT_EQ(readFileBytes(path("out/punkt-004/transit.mod")), fourthModule);
    // A refused point keeps what its folder held, or gets no folder at all.
    EXPECT_EQ(readFileBytes(path("out/punkt-002/transit.mod")), "earlier\r\n");
    EXPECT_FALSE(std::filesystem::exists(path("out/punkt-003")));

    struct Expected {
        std::uint64_t samples;
        std::size_t written;
        std::string module;
        std::string moduleSha256;
        std::string refusal;
    };
    // The refusals differ in their tails: punkt-002 holds an older module, so its row adds where
    // that comes from, while point 3 has nothing in its place and gives the bare reason. Both
    // count 0 samples, although point 3 has two value lines.
    const Expected expected[] = {
        {3, 3, path("out/punkt-001/transit.mod"), sha256Hex(firstModule), ""},
        {0, 0, "", "",
         "w serii wartości punktu 2 nie ma żadnej próbki; nie zapisano '" +
             path("out/punkt-002/transit.mod") +
             "'; ten plik jest z wcześniejszego zapisu, nie z tego pliku wyników"},
        {0, 0, "", "", "'    427.5' is not a valid integer value"},
        {601, 512, path("out/punkt-004/transit.mod"), sha256Hex(fourthModule), ""},
    };
    ASSERT_EQ(all.rows.size(), 4u);
    EXPECT_EQ(all.refused, 2);
    // Size and checksums of the inputs are expected in refused rows too, so a row can be traced to
    // its files even without a module.
    const std::string results = fourPoints();
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE("point " + std::to_string(k + 1));
        const ManifestRow& row = all.rows[k];
        EXPECT_EQ(row.point, static_cast<int>(k + 1));
        EXPECT_EQ(row.results, path("FT01.F85"));
        EXPECT_EQ(row.resultsSize, results.size());
        EXPECT_EQ(row.resultsSha256, sha256Hex(results));
        EXPECT_EQ(row.moduleTemplate, path("pusty.mod"));
        EXPECT_EQ(row.templateSha256, sha256Hex(templateText(20)));
        EXPECT_EQ(row.seriesSamples, expected[k].samples);
        EXPECT_EQ(row.writtenSamples, expected[k].written);
        EXPECT_EQ(row.module, expected[k].module);
        EXPECT_EQ(row.moduleSha256, expected[k].moduleSha256);
        EXPECT_EQ(row.refusal, expected[k].refusal);
    }

    const std::string manifest = readFileBytes(path("out/manifest.csv"));
    EXPECT_EQ(all.manifest, path("out/manifest.csv"));
    // The three leading bytes are the UTF-8 byte order mark, by which spreadsheet programs
    // recognise the encoding of the Polish letters. Thirteen columns follow, parted by semicolons,
    // and the rows must keep their order.
    const std::string header =
        "\xEF\xBB\xBFpunkt;plik wyników;rozmiar pliku wyników (bajty);SHA-256 pliku wyników;"
        "szablon;SHA-256 szablonu;próbki w serii;próbki w module;plik modułu;SHA-256 modułu;"
        "wersja programu;uwagi;krok czasowy [s]\r\n";
    // The two semicolons at the end leave the remark and the time step empty: a written point
    // needs no remark.
    const std::string firstRow =
        "1;" + path("FT01.F85") + ";" + std::to_string(results.size()) + ";" + sha256Hex(results) +
        ";" + path("pusty.mod") + ";" + sha256Hex(templateText(20)) + ";3;3;" +
        path("out/punkt-001/transit.mod") + ";" + sha256Hex(firstModule) + ";velunor 9.9;;\r\n";
    const std::string thirdRow = "3;" + path("FT01.F85") + ";" + std::to_string(results.size()) +
                                 ";" + sha256Hex(results) + ";" + path("pusty.mod") + ";" +
                                 sha256Hex(templateText(20)) +
                                 ";0;0;;;velunor 9.9;'    427.5' is not a valid integer value;\r\n";
    EXPECT_EQ(manifest.substr(0, header.size() + firstRow.size()), header + firstRow);
    // Searched together with the break before it, so that it matches from the start of a line. Its
    // offset is not used because the row of point 2 lies in between.
    EXPECT_NE(manifest.find("\r\n" + thirdRow), std::string::npos);
    EXPECT_EQ(manifest.back(), '\n');
}

// Point 3 exists in the new file, so its leftover is told in its own row. Points 5, 6 and 9 have
// no row, so their modules are listed in earlier instead.
TEST_F(AllPoints, ModulesOfAnEarlierRunAreNamedAsNotFromThisFile) {
    // An earlier file left modules of points 3, 5 and 6 (and, past a gap, 9).
    for (const char* folder : {"punkt-003", "punkt-005", "punkt-006", "punkt-009"})
        writeFileBytes(path("out/" + std::string(folder) + "/transit.mod"), "earlier\r\n");
    const AllPointsResult all = run();
    EXPECT_EQ(all.rows[2].refusal, "'    427.5' is not a valid integer value; nie zapisano '" +
                                       path("out/punkt-003/transit.mod") +
                                       "'; ten plik jest z wcześniejszego zapisu, nie z tego "
                                       "pliku wyników");
    // Past the gap at punkt-007 and punkt-008 as well.
    EXPECT_EQ(all.earlier, (std::vector<std::string>{path("out/punkt-005/transit.mod"),
                                                     path("out/punkt-006/transit.mod"),
                                                     path("out/punkt-009/transit.mod")}));
    EXPECT_EQ(readFileBytes(path("out/punkt-005/transit.mod")), "earlier\r\n");
}

// The results file rewritten in place after the index, before its checksum
// was taken (which the run then cannot give) or once it was (the checksum
// of the file indexed). Its replacement by another file, which only POSIX
// systems allow while it is open, is in modulerecord_posix_test.cpp.
struct ChangeCase {
    const char* name;
    // True makes the rewrite wait for the checksum, false makes the checksum wait for the rewrite.
    bool afterChecksum;
};

class ResultsRewrittenMeanwhile : public AllPoints,
                                  public testing::WithParamInterface<ChangeCase> {};

TEST_P(ResultsRewrittenMeanwhile, GivesNoModuleAndARecordThatSaysSo) {
    const ChangeCase& c = GetParam();
    const std::string changed =
        "plik wyników '" + path("FT01.F85") + "' zmienił się, odkąd go odczytano";
    // Two gates make the race come out the same way each time. rewritten keeps the hashing thread
    // waiting until the file is changed; taken keeps the index callback waiting until the last
    // byte is hashed.
    ChecksumGate rewritten;
    ChecksumGate taken;
    AllPointsOptions options;
    options.hashed = [&](std::uint64_t done, std::stop_token stop) {
        // done counts the bytes hashed so far, so the checksum has covered the file once done
        // equals its size.
        if (!c.afterChecksum)
            rewritten.pass(stop);
        else if (done == fourPoints().size())
            taken.open();
    };
    const AllPointsResult all = convertAllPoints(
        path("FT01.F85"), path("pusty.mod"), path("out"), "velunor 9.9",
        [&](const ResultsIndex&) {
            if (c.afterChecksum)
                taken.waitOpen();
            // The new content is 20 bytes without a marker. It arrives after the index and before
            // the first module, so the index still promises four points that the file no longer
            // has.
            writeFileBytes(path("FT01.F85"), tail());
            rewritten.open();
        },
        {}, options);
    // A lost checksum is told in the remark. The refusal is a separate field and names the change
    // in both cases.
    const std::string missing = c.afterChecksum
                                    ? ""
                                    : resultsHashMissingText("plik wyników '" + path("FT01.F85") +
                                                             "' zmienił się w czasie odczytu");
    EXPECT_EQ(all.refused, 4);
    for (const ManifestRow& row : all.rows) {
        EXPECT_EQ(row.resultsSha256, c.afterChecksum ? sha256Hex(fourPoints()) : "") << row.point;
        EXPECT_EQ(row.remark, missing) << row.point;
        EXPECT_EQ(row.module, "") << row.point;
        // rfind from position 0 can match only at the start, so text may follow the reason but not
        // precede it.
        EXPECT_EQ(row.refusal.rfind(changed, 0), 0u) << row.refusal;
    }
    EXPECT_FALSE(std::filesystem::exists(path("out/punkt-001")));
    const std::string record = readFileBytes(path("out/manifest.csv"));
    EXPECT_NE(record.find(changed), std::string::npos);
    // Both sides are truth values: the record holds the checksum exactly when it was taken before
    // the rewrite.
    EXPECT_EQ(record.find(sha256Hex(fourPoints())) != std::string::npos, c.afterChecksum);
    if (!c.afterChecksum) {
        EXPECT_NE(record.find(missing), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ResultsRewrittenMeanwhile,
                         testing::Values(ChangeCase{"BeforeItsChecksum", false},
                                         ChangeCase{"AfterItsChecksum", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AllPoints, ASingleConversionsRecordOfAChangedFileIsRefused) {
    const std::string changed =
        "plik wyników '" + path("FT01.F85") + "' zmienił się, odkąd go odczytano";
    const ConversionResult one =
        convertResultFiles(path("FT01.F85"), path("pusty.mod"), path("one.mod"));
    // Only 20 bytes at the end are new and the points before them are the same, yet no row is
    // given: its checksum would be that of a file the module was not made from.
    writeFileBytes(path("FT01.F85"), fourPoints() + tail());
    EXPECT_EQ(errorOf([&] {
                  manifestRowOf(one, path("FT01.F85"), path("pusty.mod"), path("one.mod"));
              }).rfind(changed, 0),
              0u);
}

// A template replaced after the module was made of it: its checksum now
// would be that of another template.
TEST_F(AllPoints, ATemplateReplacedSinceTheModuleWasMadeGivesNoRow) {
    const ConversionResult one =
        convertResultFiles(path("FT01.F85"), path("pusty.mod"), path("one.mod"));
    // One template line more, moved over the old file once one.mod exists. The results file is
    // untouched, so the message can come only from the check of the template.
    writeFileBytes(path("other.mod"), templateText(21));
    std::filesystem::rename(path("other.mod"), path("pusty.mod"));
    EXPECT_EQ(
        errorOf([&] { manifestRowOf(one, path("FT01.F85"), path("pusty.mod"), path("one.mod")); }),
        "szablon '" + path("pusty.mod") + "' zmienił się, odkąd go odczytano");
}

TEST_F(AllPoints, AStoppedRunRecordsThePointsItDidNotWrite) {
    std::vector<int> seen;
    const AllPointsResult all =
        convertAllPoints(path("FT01.F85"), path("pusty.mod"), path("out"), "velunor 9.9", {},
                         [&](const ManifestRow& row, std::size_t points) {
                             EXPECT_EQ(points, 4u);
                             seen.push_back(row.point);
                             // False at point 2 stops the run. That point is itself refused for
                             // want of samples, and the callback is shown it all the same.
                             return row.point < 2;
                         });
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_TRUE(all.stopped);
    // Point 2 for its missing samples, points 3 and 4 because of the stop.
    EXPECT_EQ(all.refused, 3);
    ASSERT_EQ(all.rows.size(), 4u);
    // Point 4 would be written in a full run. Its row still names the file it would have gone to,
    // without a word on an earlier run, since nothing lies there.
    EXPECT_EQ(all.rows[3].refusal, "zapis przerwano przed tym punktem; nie zapisano '" +
                                       path("out/punkt-004/transit.mod") + "'");
    EXPECT_FALSE(std::filesystem::exists(path("out/punkt-004")));
    EXPECT_NE(readFileBytes(path("out/manifest.csv")).find("\r\n4;"), std::string::npos);
}

// The checksum held back until the second point is written: the modules do
// not wait for it, a run stopped there still finishes the record, and every
// row gets the checksum of the file indexed.
TEST_F(AllPoints, TheModulesAreWrittenWhileTheChecksumIsTakenAndTheRecordWaitsForIt) {
    // A run that waited for the checksum before it wrote modules would hang here, since the gate
    // is opened only in the callback for point 2.
    ChecksumGate held;
    AllPointsOptions options;
    options.hashed = [&](std::uint64_t done, std::stop_token stop) {
        // done is 0 before the first chunk, so no byte is hashed while the gate is shut.
        if (done == 0)
            held.pass(stop);
    };
    std::vector<std::string> seen;
    const AllPointsResult all = convertAllPoints(
        path("FT01.F85"), path("pusty.mod"), path("out"), "velunor 9.9", {},
        [&](const ManifestRow& row, std::size_t) {
            // Taken as the callback sees it: the checksum is not known yet and the field is empty.
            // The rows returned at the end have it filled in.
            seen.push_back(row.resultsSha256);
            if (row.point < 2)
                return true;
            EXPECT_TRUE(std::filesystem::exists(path("out/punkt-001/transit.mod")));
            // Opened before the run is told to stop, because the run then waits for the checksum
            // to finish its record.
            held.open();
            return false;
        },
        options);
    EXPECT_EQ(seen, (std::vector<std::string>{"", ""}));
    // A stop by the callback ends the writing of modules and not the hashing, so the thread at the
    // gate was not asked to stop.
    EXPECT_FALSE(held.stopped());
    EXPECT_TRUE(all.stopped);
    ASSERT_EQ(all.rows.size(), 4u);
    for (const ManifestRow& row : all.rows) {
        EXPECT_EQ(row.resultsSha256, sha256Hex(fourPoints())) << row.point;
        EXPECT_EQ(row.remark, "") << row.point;
    }
    EXPECT_EQ(all.rows[3].refusal, "zapis przerwano przed tym punktem; nie zapisano '" +
                                       path("out/punkt-004/transit.mod") + "'");
    const std::string record = readFileBytes(path("out/manifest.csv"));
    EXPECT_EQ(record.find(kUnfinishedRun), std::string::npos);
    std::size_t rows = 0;
    // The semicolons on both sides make it a whole cell. Each search starts one byte past the last
    // find, until none is left.
    for (std::size_t at = record.find(";" + sha256Hex(fourPoints()) + ";"); at != std::string::npos;
         at = record.find(";" + sha256Hex(fourPoints()) + ";", at + 1))
        ++rows;
    EXPECT_EQ(rows, 4u);
}

// A run that fails before the checksum is taken stops its thread, waits for
// it and leaves the record as the failure left it: no checksum of bytes
// not read.
struct FailureCase {
    const char* name;
    // Sets up the failure; false when this system cannot have it.
    bool (*arrange)(const std::string& out, os::Folder& holder);
    // Only the beginning is compared, as the rest holds paths and the system's reason.
    const char* errorStart;
    // Whether the record must carry the mark of an unfinished run; false where the run is refused
    // before it touches the record.
    bool unfinishedRecord;
};

// The caller owns the holder, so the lock stays taken after this returns, for as long as the test
// keeps it. The result is false when the folder cannot be opened or locked.
bool folderHeldByAnother(const std::string& out, os::Folder& holder) {
    std::filesystem::create_directories(out);
    writeFileBytes(out + "/manifest.csv", "earlier\r\n");
    bool busy = true;
    return holder.open(out) == 0 && holder.lock(kFolderLockName, busy) == 0 && !busy;
}

// A write to /dev/full fails with ENOSPC. The link is there before the run and is therefore
// followed, so the module meets a full disk while the record beside it can still be written. With
// the error code, a system that refuses the link gives false here instead of an exception.
bool aFullDisk(const std::string& out, os::Folder&) {
    std::error_code noDevice;
    std::filesystem::create_directories(out + "/punkt-001");
    std::filesystem::create_symlink("/dev/full", out + "/punkt-001/transit.mod", noDevice);
    return !noDevice && std::filesystem::exists("/dev/full");
}

class AllPointsFailing : public AllPoints, public testing::WithParamInterface<FailureCase> {};

TEST_P(AllPointsFailing, StopsTheChecksumAndLeavesTheRecordAsTheFailureLeftIt) {
    const FailureCase& c = GetParam();
    os::Folder holder;
    if (!c.arrange(path("out"), holder))
        GTEST_SKIP() << "this system cannot have that failure";
    // Not opened anywhere, so that only a stop request can free the thread. A run that failed
    // without making one would hang.
    ChecksumGate never;
    int calls = 0;
    AllPointsOptions options;
    options.hashed = [&](std::uint64_t, std::stop_token stop) {
        // Counted on the hashing thread and read after the conversion has returned, when that
        // thread has been joined, so a plain int will do.
        ++calls;
        never.pass(stop);
    };
    // The failure comes once the thread waits at the gate.
    const std::string error = errorOf([&] {
        convertAllPoints(
            path("FT01.F85"), path("pusty.mod"), path("out"), "velunor 9.9",
            [&](const ResultsIndex&) { never.waitReached(); }, {}, options);
    });
    EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << error;
    // Joined before the call returned: asked to stop, and no chunk read after.
    EXPECT_TRUE(never.stopped());
    EXPECT_EQ(calls, 1);
    const std::string record = readFileBytes(path("out/manifest.csv"));
    EXPECT_EQ(record.find(sha256Hex(fourPoints())), std::string::npos);
    // Compared both ways: the full disk must leave the mark, while the held folder must keep the
    // older record, which has none.
    EXPECT_EQ(record.find(kUnfinishedRun) != std::string::npos, c.unfinishedRecord) << record;
}

INSTANTIATE_TEST_SUITE_P(Cases, AllPointsFailing,
                         testing::Values(FailureCase{"FolderHeldByAnother", folderHeldByAnother,
                                                     "do folderu", false},
                                         FailureCase{"FullDisk", aFullDisk, "nie zapisano", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The earlier record has to go even though the run fails, or its rows would go on vouching for
// modules that this run did not write.
TEST_F(AllPoints, AWriteThatFailsStopsTheRunAndNoRecordNamesWhatWasNotWritten) {
    // An earlier run's record, and a module that meets a full disk.
    writeFileBytes(path("out/manifest.csv"), "1;earlier;transit.mod\r\n");
    std::error_code noDevice;
    std::filesystem::create_directories(path("out/punkt-001"));
    std::filesystem::create_symlink("/dev/full", path("out/punkt-001/transit.mod"), noDevice);
    if (noDevice || !std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to write to";
    EXPECT_EQ(errorOf([&] { run(); }),
              "nie zapisano '" + path("out/punkt-001/transit.mod") +
                  "': No space left on device; zapisano moduły 0 z 4 punktów, a zapis konwersji '" +
                  path("out/manifest.csv") + "' podaje, że zapisu nie ukończono");
    EXPECT_FALSE(std::filesystem::exists(path("out/punkt-004")));
    const std::string record = readFileBytes(path("out/manifest.csv"));
    EXPECT_EQ(record.find("earlier"), std::string::npos);
    EXPECT_EQ(record.find("transit.mod"), std::string::npos);
    // One mark for each row. Points 2 and 3 carry it too, although they could not have been
    // written: the run had not come to them.
    std::size_t unfinished = 0;
    for (std::size_t at = record.find(kUnfinishedRun); at != std::string::npos;
         at = record.find(kUnfinishedRun, at + 1))
        ++unfinished;
    EXPECT_EQ(unfinished, 4u);
}

// Both failures come before the output folder is made, so one check at the end covers the two. The
// second results file has a value line but no marker, hence no series.
TEST_F(AllPoints, AnUnreadableTemplateOrAFileWithoutSeriesWritesNothing) {
    std::filesystem::remove(path("pusty.mod"));
    EXPECT_EQ(errorOf([&] { run(); }).rfind("Cannot open file \"" + path("pusty.mod"), 0), 0u);
    writeFileBytes(path("pusty.mod"), templateText(20));
    writeFileBytes(path("FT01.F85"), value("   100000"));
    EXPECT_EQ(errorOf([&] { run(); }), kNoSeriesError);
    EXPECT_FALSE(std::filesystem::exists(path("out")));
}

TEST_F(AllPoints, ASecondRunIntoAFolderHeldByAnotherIsRefusedAtOnce) {
    std::filesystem::create_directories(path("out"));
    writeFileBytes(path("out/manifest.csv"), "earlier\r\n");
    {
        // A second handle in the same process must count as another holder, so no child process is
        // needed here.
        os::Folder other;
        ASSERT_EQ(other.open(path("out")), 0);
        bool busy = true;
        ASSERT_EQ(other.lock(kFolderLockName, busy), 0);
        ASSERT_FALSE(busy);
        const std::string error = errorOf([&] { run(); });
        EXPECT_NE(error.find("do folderu '" + path("out") + "' trwa już inny zapis"),
                  std::string::npos)
            << error;
        EXPECT_FALSE(std::filesystem::exists(path("out/punkt-001")));
        // The record belongs to whoever holds the folder, and the refused run must leave it as it
        // was.
        EXPECT_EQ(readFileBytes(path("out/manifest.csv")), "earlier\r\n");
    }
    // Released with its holder.
    EXPECT_EQ(run().written, 2u);
}

TEST_F(AllPoints, AFileReplacedSinceTheCallerReadItIsRefusedBeforeAnythingIsWritten) {
    const ResultsIndex shown = indexResultsFile(path("FT01.F85"));
    writeFileBytes(path("FT01.F85"), fourPoints() + fourPoints());
    AllPointsOptions options;
    // Ties the run to the file the caller has seen. Without it the run would start from the file
    // as it is now, with eight points where the caller was shown four.
    options.readAs = shown.stamp;
    EXPECT_EQ(errorOf([&] {
                  convertAllPoints(path("FT01.F85"), path("pusty.mod"), path("out"), "velunor 9.9",
                                   {}, {}, options);
              }),
              "plik wyników '" + path("FT01.F85") + "' zmienił się, odkąd go odczytano");
    EXPECT_FALSE(std::filesystem::exists(path("out")));
}

TEST_F(AllPoints, ASummarySaysWhatWasWrittenRefusedAndLeftByAnEarlierRun) {
    writeFileBytes(path("out/punkt-007/transit.mod"), "earlier\r\n");
    AllPointsOptions options;
    options.keepRows = false;
    const AllPointsResult all = convertAllPoints(path("FT01.F85"), path("pusty.mod"), path("out"),
                                                 "velunor 9.9", {}, {}, options);
    // Only the refused rows are kept.
    ASSERT_EQ(all.rows.size(), 2u);
    // With only refused rows kept, an index no longer follows from the point: rows[0] is point 2.
    // The summary takes its counts from elsewhere and still says 2 of 4.
    EXPECT_EQ(all.rows[0].point, 2);
    EXPECT_EQ(all.rows[1].point, 3);
    EXPECT_EQ(allPointsSummary(all),
              "Zapisano moduły 2 z 4 punktów (folder punkt-NNN na punkt) i zapis konwersji " +
                  path("out/manifest.csv") +
                  ". Bez modułu: 2 (powód w kolumnie \"uwagi\" zapisu konwersji). W folderze "
                  "został moduł punktu, którego ten plik nie ma (" +
                  path("out/punkt-007/transit.mod") + "): jest z wcześniejszego zapisu.");
}

// After "z" Polish takes the genitive, with one form for 1 and another for the rest: 22 gives
// "punktów", where a plain count would say "punkty". The bracket in each text makes sure that the
// word ends there.
TEST(AllPointsSummary, CountsThePointsInTheGenitiveAfterZ) {
    for (const auto& [points, told] : {std::pair<int, const char*>{1, "z 1 punktu ("},
                                       {2, "z 2 punktów ("},
                                       {5, "z 5 punktów ("},
                                       {22, "z 22 punktów ("}}) {
        AllPointsResult all;
        all.points = static_cast<std::size_t>(points);
        all.written = all.points;
        EXPECT_NE(allPointsSummary(all).find(told), std::string::npos) << allPointsSummary(all);
    }
}

// A cell with a semicolon or a quote is put in quotes and the quotes inside are doubled, so FT"1"
// becomes FT""1"". Bytes 01 and b9, a control character and a byte that is no UTF-8 here, are each
// spelled out in four characters.
TEST(ManifestCsv, QuotesWhatASpreadsheetWouldSplitAndShowsForeignBytes) {
    ManifestRow row;
    row.point = 7;
    row.results = "C:\\wyniki;stare\\FT\"1\".F85";
    row.refusal = "'\x01\xb9' is not a valid integer value";
    const std::string csv = manifestCsv({row}, "v;1");
    // The header ends at the first break and the row follows it. Fields left unset show as 0 for
    // the size and the sample counts and as empty cells for the others.
    const std::string line = csv.substr(csv.find("\r\n") + 2);
    EXPECT_EQ(line, "7;\"C:\\wyniki;stare\\FT\"\"1\"\".F85\";0;;;;0;0;;;\"v;1\";"
                    "'\\x01\\xb9' is not a valid integer value;\r\n");
}

// Every "\x" of a cell begins an escape, so that no two names give one
// cell: a literal backslash before "x" is escaped too.
struct EscapeCase {
    const char* name;
    std::string text;
    // The cell as it must stand in the row, with its escapes written out.
    std::string shown;
};

class ACellEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(ACellEscape, CannotBeTakenForAnotherName) {
    ManifestRow row;
    row.point = 1;
    // None of the names holds a semicolon or a quote, so no cell is put in quotes and the row can
    // be compared whole.
    row.results = GetParam().text;
    const std::string csv = manifestCsv({row}, "v");
    EXPECT_EQ(csv.substr(csv.find("\r\n") + 2), "1;" + GetParam().shown + ";0;;;;0;0;;;v;;\r\n");
}

// 5c is the backslash in ASCII. A real line break gives \x0a, while a name that spells out \x0a
// gives \x5cx0a, so the two stay apart. Of the backslashes only one right before x is changed:
// with two before x it is the second, and one at the end or before another letter stays, as in
// C:\dane.
INSTANTIATE_TEST_SUITE_P(
    Names, ACellEscape,
    testing::Values(
        EscapeCase{"ALineBreak", "/a/new\nline.F85", "/a/new\\x0aline.F85"},
        EscapeCase{"ALiteralEscape", "/a/back\\x0aslash.F85", "/a/back\\x5cx0aslash.F85"},
        EscapeCase{"ABackslashBeforeAnEscape", std::string("/a/b\\\x01", 6), "/a/b\\\\x01"},
        EscapeCase{"TwoBackslashesBeforeX", "/a/\\\\x", "/a/\\\\x5cx"},
        EscapeCase{"AWindowsFolderBeginningWithX", "C:\\dane\\xyz\\FT01.F85",
                   "C:\\dane\\x5cxyz\\FT01.F85"},
        EscapeCase{"ABackslashAtTheEnd", "C:\\dane\\", "C:\\dane\\"},
        EscapeCase{"AByteThatIsNoUtf8", "/a/\xb9x.F85", "/a/\\xb9x.F85"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

} // namespace
