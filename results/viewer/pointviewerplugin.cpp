#include "results/viewer/pointviewerplugin.h"

#include "results/viewer/pointviewer.h"

#include <exception>

PointViewerFactory::Opened PointViewerPlugin::open(Platform& platform,
                                                   const std::string& resultsPath, int point,
                                                   QWidget* owner) {
    try {
        return {newPointViewer(platform, resultsPath, point, owner), {}};
    } catch (const std::exception& failure) {
        return {nullptr, failure.what()};
    }
}
