#pragma once

#include <QString>

#include <string>
#include <string_view>

// The one text rule between the windows and the core: paths and messages
// pass as UTF-8 bytes on every system (the core's Windows side turns them
// into UTF-16 at each system call). The box texts, which the core holds in
// Windows-1250, are a different thing: see memotext.h.
inline std::string toCore(const QString& text) {
    return text.toStdString();
}

inline QString fromCore(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
