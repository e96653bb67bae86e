#pragma once

#include <QtPlugin>

#include <string>

class Platform;
class QWidget;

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
    // As newPointViewer (pointviewer.h) makes it.
    virtual Opened open(Platform& platform, const std::string& resultsPath, int point,
                        QWidget* owner) = 0;
};

#define VELUNOR_POINT_VIEWER_FACTORY_IID "org.velunor.PointViewerFactory/1"
Q_DECLARE_INTERFACE(PointViewerFactory, VELUNOR_POINT_VIEWER_FACTORY_IID)
