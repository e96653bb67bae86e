#pragma once

#include <QDir>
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

// A path as Qt gives it (a dialog's answer, QFileInfo) in the form every
// window shows and hands to the core: with the system's own separators,
// "\" on Windows, where Qt writes "/" (and the core adds "\" to it). Each
// path from Qt passes here once, where it enters our code.
inline QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}
