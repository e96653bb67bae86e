#include "results/seriesheld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Taken = std::vector<int>;

auto into(Taken& taken) {
    return [&taken](int value) { taken.push_back(value); };
}

// Lines 1 to n, one value each.
void pushLines(HeldRing<int>& ring, int from, int to, Taken& taken) {
    for (int v = from; v <= to; ++v)
        ring.push(into(taken)) = v;
}

Taken upTo(int last) {
    Taken all;
    for (int v = 1; v <= last; ++v)
        all.push_back(v);
    return all;
}

// A line belongs to the series once 5 more have come; the end of the text
// hands on the rest, a marker drops it.
TEST(HeldRing, HandsOnALineFiveLinesLaterAndTheRestAtTheEnd) {
    for (int lines = 0; lines <= 12; ++lines) {
        HeldRing<int> ring;
        Taken taken;
        pushLines(ring, 1, lines, taken);
        EXPECT_EQ(taken, upTo(lines > 5 ? lines - 5 : 0)) << lines << " lines";
        Taken dropped = taken;
        HeldRing<int> marked = ring;
        marked.drop();
        marked.flush(into(dropped));
        EXPECT_EQ(dropped, taken) << lines << " lines, then a marker";
        ring.flush(into(taken));
        EXPECT_EQ(taken, upTo(lines)) << lines << " lines, then the end";
    }
}

// The lines of a text read in two parts, the later appended to the earlier
// (or skipped when the series had ended), are handed on as though one ring
// had read them all: at every length of either part, around the 5 held.
TEST(HeldRing, TwoPartsAppendedAreOneRing) {
    for (int first = 0; first <= 12; ++first)
        for (int second = 0; second <= 12; ++second) {
            const int lines = first + second;
            HeldRing<int> whole;
            Taken wholeTaken;
            pushLines(whole, 1, lines, wholeTaken);

            HeldRing<int> earlier;
            HeldRing<int> later;
            Taken taken;
            Taken laterTaken;
            pushLines(earlier, 1, first, taken);
            pushLines(later, first + 1, lines, laterTaken);
            earlier.append(later, into(taken));
            taken.insert(taken.end(), laterTaken.begin(), laterTaken.end());
            EXPECT_EQ(taken, wholeTaken) << first << " + " << second;
            EXPECT_EQ(earlier.pushed(), whole.pushed()) << first << " + " << second;

            // Lines after the join, and the end.
            pushLines(whole, lines + 1, lines + 3, wholeTaken);
            pushLines(earlier, lines + 1, lines + 3, taken);
            whole.flush(into(wholeTaken));
            earlier.flush(into(taken));
            EXPECT_EQ(taken, wholeTaken) << first << " + " << second << ", then the end";

            // Lines that give nothing (0) in place of the later part: what
            // they hold still keeps the lines after them for 5 lines.
            HeldRing<int> skipping;
            Taken skipped;
            pushLines(skipping, 1, first, skipped);
            skipping.skip(static_cast<std::uint64_t>(second), into(skipped));
            EXPECT_EQ(skipping.pushed(), static_cast<std::uint64_t>(lines))
                << first << " + " << second;
            pushLines(skipping, lines + 1, lines + 6, skipped);
            std::erase(skipped, 0);
            Taken expected = upTo(first);
            expected.push_back(lines + 1);
            EXPECT_EQ(skipped, expected) << first << " + " << second << " skipped";
        }
}

// The fields are copies: the line they were cut from is gone by the time
// they are handed on. A field is at most 9 bytes.
TEST(HeldFields, HandsOnCopiesOfTheFieldsOldestFirst) {
    HeldFields held;
    std::vector<std::string> taken;
    const auto take = [&taken](std::string_view field) { taken.emplace_back(field); };
    const std::vector<std::string> fields = {"  1234567", "",  "12", "123456789012",
                                             "   -12.5",  "x", "ab"};
    for (const std::string& field : fields) {
        std::string line = field;
        held.push(line, take);
        line.assign(line.size(), '#');
    }
    EXPECT_EQ(taken, (std::vector<std::string>{"  1234567", ""}));
    held.flush(take);
    EXPECT_EQ(taken, (std::vector<std::string>{"  1234567", "", "12", "123456789", "   -12.5", "x",
                                               "ab"}));
    held.push("lost", take);
    held.drop();
    held.flush(take);
    EXPECT_EQ(taken.size(), fields.size());
}

} // namespace
