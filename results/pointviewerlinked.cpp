/*
 * Defines openPointViewer by building the viewer directly, so no module has to be loaded.
 */
#include "results/pointviewer.h"
#include "results/pointvieweropen.h"

QWidget* openPointViewer(Platform& platform, const SampleTable& samples, int point,
                         const std::string& resultsPath, QWidget* owner) {
    return new PointViewer(platform, samples, point, resultsPath, owner);
}
