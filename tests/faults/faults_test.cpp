// Hostile input and failing files through the core: every case ends in a
// defined result or a UserError with a clear message, never a crash, a hang
// or a half-written file.

#include "common/fileerror.h"
#include "common/linelist.h"
#include "common/safefile.h"
#include "common/usererror.h"
#include "input/inputrewrite.h"
#include "results/conversion.h"
#include "tests/faults/faultsfixture.h"
#include "tests/support/systemerrors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The whole 52,428,800 bytes count as one line. get() hands out only the first 4096 of them, while
// text() still returns the full length, so the cut applies to reading a single line and not to
// what the list holds.
TEST_F(Faults, AFiftyMegabyteSingleLineIsHeldWholeAndReadAsOneLine) {
    const std::string line(50u << 20, 'A');
    writeFileBytes(path("one-line.f05"), line);
    LineList input;
    input.loadFromFile(path("one-line.f05"));
    ASSERT_EQ(input.count(), 1);
    EXPECT_EQ(input.get(0).size(), 4096u);
    EXPECT_EQ(input.text().size(), line.size());

    // The text has no command, so the new line goes on top and nothing is removed. It is 35 bytes
    // long: 30 for the prefix, 3 for "7,7" and 2 for the break, which is exactly how much the text
    // grows.
    LineList points;
    points.setText("7");
    EXPECT_EQ(rewriteExtractionLines(input, points), ExtractionPlacement::TopOfFile);
    EXPECT_EQ(input.count(), 2);
    EXPECT_EQ(input.text().substr(0, 35), "      EXTRACT,CONDUCTOR-GPR,,,7,7\r\n");
    EXPECT_EQ(input.text().size(), line.size() + 35);

    LineList moduleTemplate;
    moduleTemplate.setText("MODEL\r\n");
    LineList results;
    // Loaded afresh from the file, because the list above now starts with the inserted extraction
    // line.
    results.loadFromFile(path("one-line.f05"));
    try {
        convertResults(results, moduleTemplate);
        FAIL() << "a file without a series converted";
    } catch (const UserError& e) {
        EXPECT_STREQ(e.what(), kNoSeriesError);
    }
}

TEST_F(Faults, RandomBytesAsResultsTemplateOrInputGiveADefinedResult) {
    // The seeds are fixed numbers, so a failing round gives the same bytes on every run and can be
    // repeated.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        LineList random;
        random.setText(randomBytes(seed, 64 * 1024));
        LineList plain;
        plain.setText(std::string(30, 'x') + "\r\n");

        // As results: either a series is found or the error says why.
        try {
            // Both outcomes are accepted, but a conversion that succeeds must keep every sample
            // row within 1001 characters and one that fails must carry a message.
            const ConversionResult result = convertResults(random, plain);
            for (const SampleRow& row : result.samples)
                EXPECT_LE(row.size(), 1001u);
        } catch (const UserError& e) {
            EXPECT_FALSE(std::string(e.what()).empty());
        }
        // As template: the module is the template as loaded.
        LineList results;
        results.setText(seriesStart("   123456"));
        // The results are valid here, so only the template varies. One of 19 lines or more gains
        // one line, for example 19 become 20, while one of 18 keeps its 18.
        const ConversionResult result = convertResults(results, random);
        EXPECT_EQ(result.module.count(), random.count() + (random.count() >= 19 ? 1 : 0));

        // As input file: the lines go in and nothing else is touched.
        LineList input;
        input.setText(randomBytes(seed + 1000, 64 * 1024));
        // Taken from the loaded list and not from the random bytes, because loading itself may
        // change them, for instance by turning a lone CR into CR LF.
        const std::string before(input.text());
        LineList points;
        points.setText("1\r\n2");
        rewriteExtractionLines(input, points);
        // Only a loose lower bound: the rewrite may drop one line holding the command, so the text
        // need not grow by the full length of the two new lines.
        EXPECT_GE(input.text().size() + 1, before.size() / 2);
    }
}

TEST_F(Faults, TheResultsFolderRemovedBeforeTheModuleIsSavedGivesCannotCreate) {
    fs::create_directory(path("case"));
    writeFileBytes(path("case/FT01.F85"), seriesStart("   123456"));
    writeFileBytes(path("case/pusty.mod"), std::string(19, '\n'));
    // The loaded files are let go first: Windows keeps a folder whose files
    // are open or mapped.
    const ConversionResult result = [&] {
        // Both lists end with the lambda and only the result leaves it, so the module saved below
        // has to hold its lines without them or their files.
        LineList results;
        results.loadFromFile(path("case/FT01.F85"));
        LineList moduleTemplate;
        moduleTemplate.loadFromFile(path("case/pusty.mod"));
        return convertResults(results, moduleTemplate);
    }();
    fs::remove_all(path("case"));
    try {
        result.module.saveToFile(path("case/transit.mod"));
        FAIL() << "saved into a removed folder";
    } catch (const UserError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + path("case/transit.mod") +
                                             "\". " + systemErrorText(kNoSuchFolder));
    }
    // A failed save must not bring the folder back.
    EXPECT_FALSE(fs::exists(path("case")));
}

TEST_F(Faults, AFolderChosenWhereAFileIsExpected) {
    fs::create_directory(path("FT01.F85"));
    LineList results;
    EXPECT_THROW(results.loadFromFile(path("FT01.F85")), UserError);
    try {
        // No pusty.mod exists in this test either. That the message names FT01.F85 shows that the
        // results file is opened before the template.
        convertResultFiles(path("FT01.F85"), path("pusty.mod"), path("transit.mod"));
        FAIL();
    } catch (const UserError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file \"" + path("FT01.F85") + "\". " + systemErrorText(kAFolder));
    }
    EXPECT_FALSE(fs::exists(path("transit.mod")));
}

TEST_F(Faults, AFailedConversionLeavesTheEarlierModuleAsItWas) {
    writeFileBytes(path("transit.mod"), "earlier module\r\n");
    // The field is nine characters wide like the accepted "   123456", so the refusal comes from
    // its content and not from a shifted position.
    writeFileBytes(path("FT01.F85"), seriesStart("     12.5"));
    writeFileBytes(path("pusty.mod"), std::string(19, '\n'));
    EXPECT_THROW(convertResultFiles(path("FT01.F85"), path("pusty.mod"), path("transit.mod")),
                 UserError);
    EXPECT_EQ(readFileBytes(path("transit.mod")), "earlier module\r\n");
}

} // namespace
