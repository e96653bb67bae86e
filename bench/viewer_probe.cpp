// The point viewer timed as the user meets it, offscreen, in one process:
//
//   viewer_probe dblclick RESULTS   the results window converts RESULTS
//                                   (its folder holds "pusty.mod"); from
//                                   the double-click on the first chart,
//                                   right after the module is written, to
//                                   the viewer's first paint
//   viewer_probe selectall RESULTS  the viewer of RESULTS, its index
//                                   ended; Ctrl+A in the list, to the
//                                   chart drawn again
//
// Prints the milliseconds, and for selectall the growth of the process's
// peak resident size in MiB after them; exits 1 on any box.

#include "bench/benchplatform.h"
#include "common/ui/wizard.h"
#include "results/sharedindex.h"
#include "results/unit3.h"
#include "results/viewer/pointviewer.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QTableView>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long peakKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

[[noreturn]] void report(double ms, const char* extra = "") {
    std::printf("%s%.3f\n", extra, ms);
    std::fflush(nullptr);
    std::_Exit(0);
}

// Stops the clock at the first paint of a viewer.
class FirstPaint final : public QObject {
public:
    Clock::time_point start;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && qobject_cast<PointViewer*>(watched))
            report(msSince(start));
        return false;
    }
};

int doubleClick(BenchPlatform& platform) {
    Wizard wizard{platform};
    TForm3 form(wizard);
    FirstPaint paint;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!form.hasCharts())
            return;
        poll.stop();
        // The viewer paints its children first: every widget is watched.
        QApplication::instance()->installEventFilter(&paint);
        paint.start = Clock::now();
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(100, 100),
                          form.mapToGlobal(QPointF(100, 100)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&form, &click);
    });
    poll.start(0);
    form.show();
    return QApplication::exec();
}

int selectAll(BenchPlatform& platform, const std::string& results) {
    PointViewer* viewer = newPointViewer(platform, results, 1, nullptr);
    viewer->show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!viewer->sharedIndex().state().finished)
            return;
        poll.stop();
        QApplication::processEvents();
        auto* list = viewer->findChild<QTableView*>("pointList");
        const long before = peakKib();
        const Clock::time_point start = Clock::now();
        list->selectAll();
        QApplication::processEvents();
        const double ms = msSince(start);
        char grown[64];
        std::snprintf(grown, sizeof grown, "%.1f ", static_cast<double>(peakKib() - before) / 1024);
        report(ms, grown);
    });
    poll.start(1);
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 ||
        (std::strcmp(argv[1], "dblclick") != 0 && std::strcmp(argv[1], "selectall") != 0)) {
        std::fprintf(stderr, "usage: viewer_probe dblclick|selectall RESULTS\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    BenchPlatform platform;
    platform.openAnswer = QString::fromLocal8Bit(argv[2]);
    platform.onBox = [](const QString& text) {
        std::fprintf(stderr, "viewer_probe: %s\n", text.toLocal8Bit().constData());
        std::_Exit(1);
    };
    if (std::strcmp(argv[1], "dblclick") == 0)
        return doubleClick(platform);
    return selectAll(platform, argv[2]);
}
