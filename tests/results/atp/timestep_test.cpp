/*
 * Table-driven checks of two functions that turn text into an optional time step: parseTimeStep
 * takes a number on its own, templateTimeStep looks for a declaration inside a template's text.
 * Each table row pairs a text with the exact result, and the row's name becomes the name of its
 * test. A last test pins the wording of the refusal message.
 */
#include "results/atp/timestep.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct StepCase {
    const char* name;
    std::string text;
    // Empty means refused. That covers 1e999, too large for a double, and 1e-999, which would
    // collapse to zero.
    std::optional<double> step;
};

class GivenStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(GivenStep, IsAPositiveFiniteNumberOrNothing) {
    // Compared without tolerance: "1.0E-7" and "0,0000001" must give the very double of the
    // literal 1e-7.
    EXPECT_EQ(parseTimeStep(GetParam().text), GetParam().step);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GivenStep,
    ::testing::Values(
        StepCase{"Exponent", "1e-7", 1e-7}, StepCase{"UpperExponent", "1.0E-7", 1e-7},
        StepCase{"DecimalComma", "0,0000001", 1e-7}, StepCase{"Blanks", "  2.5e-6 ", 2.5e-6},
        StepCase{"Integer", "1", 1.0}, StepCase{"Zero", "0", std::nullopt},
        StepCase{"Negative", "-1e-7", std::nullopt}, StepCase{"Plus", "+1e-7", std::nullopt},
        StepCase{"Infinite", "inf", std::nullopt}, StepCase{"NotANumber", "nan", std::nullopt},
        StepCase{"Overflow", "1e999", std::nullopt}, StepCase{"Underflow", "1e-999", std::nullopt},
        StepCase{"BothMarks", "1.000,5", std::nullopt}, StepCase{"Unit", "1e-7s", std::nullopt},
        StepCase{"Empty", "", std::nullopt}, StepCase{"Hex", "0x1p-3", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct TemplateCase {
    const char* name;
    std::string text;
    // Empty when no usable declaration is found. In the NoDefault row a bare dtc comes before a
    // complete one, and the later line does not make up for it.
    std::optional<double> step;
};

class TemplateStep : public ::testing::TestWithParam<TemplateCase> {};

// Letter case, blanks and the kind of line break may vary, and a comment may follow the closing
// brace; further data after it gives nothing.
TEST_P(TemplateStep, ComesFromTheOneDeclarationForm) {
    EXPECT_EQ(templateTimeStep(GetParam().text), GetParam().step);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TemplateStep,
    ::testing::Values(
        TemplateCase{"AsTheExample",
                     "MODEL transit\r\nDATA  dtc  {dflt: 1.0E-7}   -- krok czasowy CDEGS [s]\r\n",
                     1e-7},
        TemplateCase{"AnyCaseTightBlanks", "  data DTC{DFLT:2.5e-6}\n", 2.5e-6},
        TemplateCase{"CrOnlyBreaks", "MODEL x\rDATA dtc {dflt: 3E-8}\rEXEC\r", 3e-8},
        TemplateCase{"NoDeclaration", "MODEL x\r\nVAR u\r\n", std::nullopt},
        TemplateCase{"InAComment", "-- DATA dtc {dflt: 1E-7}\r\n", std::nullopt},
        TemplateCase{"AnotherName", "DATA dtcx {dflt: 1E-7}\r\n", std::nullopt},
        TemplateCase{"NoDefault", "DATA dtc\r\nDATA dtc {dflt: 1E-7}\r\n", std::nullopt},
        TemplateCase{"MaxInsteadOfDefault", "DATA dtc {max: 1E-7}\r\n", std::nullopt},
        TemplateCase{"ZeroDefault", "DATA dtc {dflt: 0}\r\n", std::nullopt},
        TemplateCase{"NegativeDefault", "DATA dtc {dflt: -1E-7}\r\n", std::nullopt},
        TemplateCase{"Unclosed", "DATA dtc {dflt: 1E-7\r\n", std::nullopt},
        TemplateCase{"SomethingAfter", "DATA dtc {dflt: 1E-7}, ra {dflt: 1}\r\n", std::nullopt},
        TemplateCase{"AnExpression", "DATA dtc {dflt: 1E-7*2}\r\n", std::nullopt},
        TemplateCase{"AfterOtherData", "DATA ra {dflt: 0.5}\r\nDATA dtc {dflt: 5E-8}\r\n", 5e-8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimeStepRefusal, QuotesWhatWasGiven) {
    // The whole sentence is compared, with the refused text quoted as given.
    EXPECT_EQ(timeStepRefusal("-1"),
              "krok czasowy musi być dodatnią, skończoną liczbą sekund (np. 1e-7), a nie '-1'");
}

} // namespace
