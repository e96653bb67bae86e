// The results window's conversion timed as the user meets it: from the
// window's first paint, which starts the conversion, until "transit.mod" is
// written and the charts are there. Runs offscreen; the open dialog answers
// with the file named on the command line, whose folder holds "pusty.mod".
//
//   results_probe RESULTS   prints the milliseconds, exits 1 on any box

#include "bench/benchplatform.h"
#include "common/ui/wizard.h"
#include "results/unit3.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// Starts the clock at the window's first paint and stops it once the
// charts are there: the conversion runs in one queued call after that
// paint, so a check queued behind it sees its end.
class Stopwatch final : public QObject {
public:
    explicit Stopwatch(TForm3& form)
        : mForm(form) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &mForm && event->type() == QEvent::Paint && !mStarted) {
            mStarted = true;
            mStart = Clock::now();
            QTimer::singleShot(0, this, [this] { check(); });
        }
        return false;
    }

private:
    void check() {
        if (!mForm.hasCharts()) {
            QTimer::singleShot(0, this, [this] { check(); });
            return;
        }
        const std::chrono::duration<double, std::milli> took = Clock::now() - mStart;
        std::printf("%.3f\n", took.count());
        std::fflush(nullptr);
        std::_Exit(0);
    }

    TForm3& mForm;
    bool mStarted = false;
    Clock::time_point mStart;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: results_probe RESULTS\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Any box means the figure is worth nothing.
    BenchPlatform platform;
    platform.openAnswer = QString::fromLocal8Bit(argv[1]);
    platform.onBox = [](const QString& text) {
        std::fprintf(stderr, "results_probe: %s\n", text.toLocal8Bit().constData());
        std::_Exit(1);
    };
    Wizard wizard{platform};
    TForm3 form(wizard);
    Stopwatch stopwatch(form);
    form.installEventFilter(&stopwatch);
    form.show();
    return QApplication::exec();
}
