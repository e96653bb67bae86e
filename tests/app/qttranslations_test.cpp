/*
 * Installs the translator that qtTranslationsFor returns for a locale, then reads the default
 * titles of Qt's file dialogs; a language without translations must give a null pointer.
 */
#include "app/qttranslations.h"
#include "tests/support/qtprint.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLocale>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

struct TitleCase {
    const char* name;
    QLocale locale;
    const char* openTitle;
    const char* saveTitle;
};

void PrintTo(const TitleCase& c, std::ostream* out) {
    *out << c.name;
}

class QtTexts : public testing::TestWithParam<TitleCase> {};

// The dialogs are made the way the platform makes them: default titles.
TEST_P(QtTexts, GiveTheFileDialogsTheirTitleInTheUsersLanguage) {
    // Declared before the dialogs, so it outlives them. QTranslator's destructor takes it out of
    // the application, so the next case starts without this language.
    const std::unique_ptr<QTranslator> translator = qtTranslationsFor(GetParam().locale);
    if (translator)
        QCoreApplication::installTranslator(translator.get());

    // Made only after the translator is installed, so that the titles are looked up through it.
    QFileDialog open;
    open.setAcceptMode(QFileDialog::AcceptOpen);
    open.setFileMode(QFileDialog::AnyFile);
    EXPECT_EQ(open.windowTitle(), GetParam().openTitle);
    QFileDialog save;
    save.setAcceptMode(QFileDialog::AcceptSave);
    save.setFileMode(QFileDialog::AnyFile);
    EXPECT_EQ(save.windowTitle(), GetParam().saveTitle);
}

// The C and English rows expect Qt's built-in texts, whether or not a translator is returned.
INSTANTIATE_TEST_SUITE_P(
    Locales, QtTexts,
    testing::Values(
        TitleCase{"Polish", QLocale(QLocale::Polish, QLocale::Poland), "Otwórz", "Zachowaj jako"},
        TitleCase{"C", QLocale::c(), "Open", "Save As"},
        TitleCase{"English", QLocale(QLocale::English, QLocale::UnitedStates), "Open", "Save As"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QtTexts, ALanguageWithoutTranslationsIsNoError) {
    EXPECT_EQ(qtTranslationsFor(QLocale(QLocale::Welsh, QLocale::UnitedKingdom)), nullptr);
}

} // namespace
