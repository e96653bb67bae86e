#pragma once

#include "common/ui/stepwindow.h"
#include "tests/support/child.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// Scripting a run of windows: actions fire inside whichever (nested) loop is
// running when they come due, just as a user's clicks do.

// Runs `action` once, inside the loop that shows `window`, right after the
// window has been shown (through runStep).
inline void whenShown(QWidget& window, std::function<void()> action) {
    class Trigger final : public QObject {
    public:
        Trigger(QWidget& target, std::function<void()> act)
            : QObject(&target)
            , mAction(std::move(act)) {
            target.installEventFilter(this);
        }
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show) {
                watched->removeEventFilter(this);
                QTimer::singleShot(0, watched, [action = mAction] { runStep(action); });
                deleteLater();
            }
            return false;
        }

    private:
        std::function<void()> mAction;
    };
    new Trigger(window, std::move(action));
}

// Runs the application's message loop with `start` as its first event and
// returns when the loop ends. A run that does not end within `timeoutMs`
// fails the test and is ended.
inline void runMessageLoop(std::function<void()> start, int timeoutMs = 20000) {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        ADD_FAILURE() << "the run did not end";
        requestApplicationEnd();
    });
    watchdog.start(timeoutMs);
    QTimer::singleShot(0, qApp, std::move(start));
    QApplication::exec();
}
