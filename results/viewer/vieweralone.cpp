#include "common/ui/errorbox.h"
#include "results/sharedindex.h"
#include "results/viewer/pointvieweropen.h"

#include <QApplication>
#include <QWidget>

#include <memory>

int runPointViewerAlone(Platform& platform, const std::string& resultsPath) {
    // The window comes first, the index on a thread of its own; the index
    // goes (stopped and joined) when the viewer closed and the loop ended.
    const auto index = std::make_shared<const SharedIndex>(resultsPath);
    QWidget* viewer = nullptr;
    guarded(platform, [&] { viewer = openPointViewer(platform, index, 1, nullptr); });
    if (!viewer)
        return 1;
    viewer->show();
    const int status = QApplication::exec();
    const SharedIndex::State state = index->state();
    if (state.finished && (!state.complete || state.complete->series.empty()))
        return 1;
    return status;
}

int runAtpViewerAlone(Platform& platform, const std::string& atpPath) {
    QWidget* viewer = nullptr;
    guarded(platform, [&] { viewer = openAtpViewer(platform, atpPath, nullptr); });
    if (!viewer)
        return 1;
    viewer->show();
    return QApplication::exec();
}
