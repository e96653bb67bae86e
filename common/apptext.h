#pragma once

#include <exception>
#include <string>
#include <string_view>

// The application's title: the program file's name without its folder and
// without everything from its first ".", every character after the first in
// lower case ("/usr/bin/velunor" -> "velunor", "VELUNOR.EXE" -> "Velunor").
std::string applicationTitle(std::string_view programPath);

// `text` in single quotes, as the messages name a file, a folder, an option
// or a value: the bytes themselves between two "'", a quote inside them
// left as it is ("it's" -> "'it's'").
std::string inQuotes(std::string_view text);

// The error box's text: the message with a "." appended when its last
// character has a higher code than "." (so nothing follows ".", "!", ",",
// "-", ")", a quotation mark or a blank).
std::string errorBoxText(std::string_view message);

// The message a failure shows the user: the exception's own text, except
// that running out of memory reads "Out of memory" (the platform runtime's
// text for it), never the name of a C++ type.
std::string failureMessage(const std::exception& failure);
