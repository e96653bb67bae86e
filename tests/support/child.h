#pragma once

// The controls of a window, found by the object names its declared layout
// gives them.

#include <QObject>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

// Thrown by child(): it fails and ends the running case (gtest reports its
// text), where a null pointer would have ended the whole test binary.
struct MissingChild : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The descendant of `parent` of type T named `name`. Without one,
// MissingChild is thrown, naming the T descendants that are there.
template <typename T> T& child(const QObject& parent, const QString& name) {
    if (T* found = parent.findChild<T*>(name))
        return *found;
    QStringList names;
    for (const T* other : parent.findChildren<T*>())
        names << (other->objectName().isEmpty() ? QStringLiteral("(no name)")
                                                : other->objectName());
    const QString what =
        QStringLiteral("no %1 \"%2\" in \"%3\"; its %1 children: %4")
            .arg(QString::fromLatin1(T::staticMetaObject.className()), name, parent.objectName(),
                 names.isEmpty() ? QStringLiteral("none") : names.join(", "));
    throw MissingChild(what.toStdString());
}

// Runs a scripted step from inside an event loop. No exception may cross
// Qt's loop, so a missing control fails the running case and ends this step
// only.
inline void runStep(const std::function<void()>& step) noexcept {
    try {
        step();
    } catch (const MissingChild& missing) {
        ADD_FAILURE() << missing.what();
    }
}
