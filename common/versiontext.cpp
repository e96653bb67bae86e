/*
 * Builds the version output from the program name and one literal, into which the build's
 * VELUNOR_VERSION string is pasted.
 */
#include "common/versiontext.h"

#ifndef VELUNOR_VERSION
#error "VELUNOR_VERSION must name the project version"
#endif

std::string versionText(std::string_view program) {
    std::string text(program);
    text += " " VELUNOR_VERSION "\n"
            "Licencja GPL-3.0-or-later: GNU GPL w wersji 3 lub późniejszej "
            "<https://www.gnu.org/licenses/gpl.html>\n";
    return text;
}
