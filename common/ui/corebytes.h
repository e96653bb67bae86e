#pragma once

#include <QFile>
#include <QString>
#include <string>

// Paths and messages pass between the windows and the core as bytes. The
// core's Windows side takes and gives UTF-8 (it speaks UTF-16 to the
// system); the POSIX side passes the bytes to the system as they are, in
// the locale's encoding.
inline std::string toCoreBytes(const QString& text) {
#ifdef _WIN32
    return text.toUtf8().toStdString();
#else
    return QFile::encodeName(text).toStdString();
#endif
}

inline QString fromCoreBytes(const std::string& bytes) {
#ifdef _WIN32
    return QString::fromUtf8(bytes);
#else
    return QString::fromLocal8Bit(bytes);
#endif
}
