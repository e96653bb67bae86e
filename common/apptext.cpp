/*
 * Builds the short texts the user sees, from a program path, a value or an exception, each
 * returned as a new string.
 */
#include "common/apptext.h"

#include <cctype>
#include <new>
#include <stdexcept>

std::string applicationTitle(std::string_view programPath) {
    const auto slash = programPath.find_last_of('/');
    std::string_view name =
        slash == std::string_view::npos ? programPath : programPath.substr(slash + 1);
    // Without a dot, find gives npos and the whole name stays; ".velunor" gives an empty title,
    // which the loop from 1 skips.
    name = name.substr(0, name.find('.'));
    std::string title(name);
    for (std::size_t i = 1; i < title.size(); ++i)
        title[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[i])));
    return title;
}

std::string inQuotes(std::string_view text) {
    std::string shown;
    shown.reserve(text.size() + 2);
    shown += '\'';
    shown += text;
    shown += '\'';
    return shown;
}

std::string errorBoxText(std::string_view message) {
    std::string text(message);
    // Unsigned, so that a last byte above 127, as in a UTF-8 letter, counts as higher than "."; an
    // empty message stays empty.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

std::string failureMessage(const std::exception& failure) {
    // A length error is a request for more memory than can ever be had; its
    // text names a library function.
    if (dynamic_cast<const std::bad_alloc*>(&failure) ||
        dynamic_cast<const std::length_error*>(&failure))
        return "Out of memory";
    return failure.what();
}
