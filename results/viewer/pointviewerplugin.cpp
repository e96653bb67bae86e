/*
 * Makes the viewers on the plugin's side and turns a std::exception into an Opened without a
 * viewer but with the exception's text. The opener in pointviewerload.cpp tests the pointer and
 * throws that text again as a UserError.
 */
#include "results/viewer/pointviewerplugin.h"

#include "results/viewer/pointviewer.h"

#include <exception>
#include <utility>

PointViewerFactory::Opened PointViewerPlugin::open(Platform& platform,
                                                   std::shared_ptr<const SharedIndex> index,
                                                   int point, QWidget* owner) {
    try {
        // Success is told by the pointer alone; the text stays empty.
        return {newPointViewer(platform, std::move(index), point, owner), {}};
    } catch (const std::exception& failure) {
        return {nullptr, failure.what()};
    }
}

PointViewerFactory::Opened PointViewerPlugin::openAtp(Platform& platform,
                                                      const std::string& atpPath, QWidget* owner) {
    try {
        return {newAtpViewer(platform, atpPath, owner), {}};
    } catch (const std::exception& failure) {
        return {nullptr, failure.what()};
    }
}
