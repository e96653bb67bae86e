#include "common/ui/errorbox.h"
#include "results/viewer/pointvieweropen.h"

#include <QApplication>
#include <QWidget>

int runPointViewerAlone(Platform& platform, const std::string& resultsPath) {
    QWidget* viewer = nullptr;
    guarded(platform, [&] { viewer = openPointViewer(platform, resultsPath, 1, nullptr); });
    if (!viewer)
        return 1;
    viewer->show();
    return QApplication::exec();
}
