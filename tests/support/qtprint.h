#pragma once

#include <QString>
#include <ostream>

// Lets gtest show QString values in its failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
