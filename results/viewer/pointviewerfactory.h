#pragma once

#include <QtPlugin>

#include <memory>
#include <string>

class Platform;
class QWidget;
class SharedIndex;

// What the viewer's plugin offers the program: new viewers. The plugin
// holds Qt Charts and Qt SVG, which the program loads only when the first
// viewer is opened (pointviewerload.cpp).
class PointViewerFactory {
public:
    // A new viewer, or none and the reason the user is told: no exception
    // leaves the plugin.
    struct Opened {
        QWidget* viewer = nullptr;
        std::string error;
    };

    virtual ~PointViewerFactory() = default;
    // As newPointViewer (pointviewer.h) makes it. The plugin holds a copy
    // of the core of its own: `index` is made and owned by the program's,
    // and both copies are built from the same sources.
    virtual Opened open(Platform& platform, std::shared_ptr<const SharedIndex> index, int point,
                        QWidget* owner) = 0;
    // As newAtpViewer (pointviewer.h) makes it.
    virtual Opened openAtp(Platform& platform, const std::string& atpPath, QWidget* owner) = 0;
};

#define VELUNOR_POINT_VIEWER_FACTORY_IID "org.velunor.PointViewerFactory/3"
Q_DECLARE_INTERFACE(PointViewerFactory, VELUNOR_POINT_VIEWER_FACTORY_IID)
