#include "results/viewer/pointviewer.h"
#include "results/viewer/pointvieweropen.h"

QWidget* openPointViewer(Platform& platform, const std::string& resultsPath, int point,
                         QWidget* owner) {
    return newPointViewer(platform, resultsPath, point, owner);
}
