#include "results/seriesvalue.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The quick reading of a value field must give what the rules give, for
// the files' own shapes and for every near miss of them: fields of a sign,
// blanks, digits and a "." at every place, each with any one byte changed
// to a byte that breaks the shape, and random fields of such bytes.
TEST(SeriesValue, GivesWhatTheRulesGiveForEveryField) {
    const std::string odd{' ', '-', '+', '.', '0',  '9',    '/',
                          ':', 'x', '$', 'F', '\0', '\xb0', '\xba'};
    std::vector<std::string> fields;
    for (std::size_t blanks = 0; blanks <= 9; ++blanks)
        for (const char* sign : {"", "-", "+"})
            for (std::size_t dot = 0; dot <= 9; ++dot) {
                std::string field = std::string(blanks, ' ') + sign;
                for (char digit = '1'; field.size() < 9; digit = digit == '9' ? '0' : digit + 1)
                    field += digit;
                field.resize(9);
                if (dot < 9)
                    field[dot] = '.';
                fields.push_back(field);
                for (std::size_t at = 0; at < 9; ++at)
                    for (char c : odd) {
                        std::string changed = field;
                        changed[at] = c;
                        fields.push_back(changed);
                    }
            }
    std::mt19937 random(25);
    for (int i = 0; i < 200000; ++i) {
        std::string field(9, ' ');
        for (char& c : field)
            c = odd[random() % odd.size()];
        fields.push_back(field);
    }
    // Fields cut short by the end of their line.
    for (std::size_t length = 0; length < 9; ++length)
        fields.push_back(std::string("  1234567.5").substr(0, length));

    for (const std::string& field : fields)
        for (bool first : {true, false}) {
            const SeriesValue quick = seriesValue(field, first);
            const SeriesValue rules = seriesValueByRules(field, first);
            ASSERT_EQ(quick.kind, rules.kind) << "'" << field << "' first " << first;
            ASSERT_EQ(quick.sample, rules.sample) << "'" << field << "' first " << first;
            ASSERT_EQ(quick.text, rules.text) << "'" << field << "' first " << first;
            ASSERT_EQ(quick.text.data(), rules.text.data()) << "'" << field << "'";
        }
}

// The reading's own figures, worked out by hand.
TEST(SeriesValue, ReadsTheFilesOwnFields) {
    struct Case {
        const char* field;
        bool first;
        LineValue kind;
        std::int32_t sample;
    };
    const Case cases[] = {
        {" 491520.2", false, LineValue::Sample, 491520},
        {"1150852.9", false, LineValue::Sample, 1150852},
        {"-1234567.", false, LineValue::Sample, -1234567},
        {"-12345678", false, LineValue::Skipped, 0},
        {"  -1234.5", false, LineValue::Sample, -1234},
        {"    +12.5", false, LineValue::Sample, 12},
        {"     12.5", false, LineValue::Sample, 12},
        {"   12.5  ", false, LineValue::Skipped, 0},
        {"   248519", true, LineValue::Sample, 248519},
        {"   248519", false, LineValue::Skipped, 0},
        {"  12x45.0", false, LineValue::NotInteger, 0},
        {"  - 123.4", false, LineValue::NotInteger, 0},
    };
    for (const Case& c : cases) {
        const SeriesValue value = seriesValue(c.field, c.first);
        EXPECT_EQ(value.kind, c.kind) << c.field;
        EXPECT_EQ(value.sample, c.sample) << c.field;
    }
}

} // namespace
