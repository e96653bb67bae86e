#pragma once

#include "results/viewer/pointviewerfactory.h"

#include <QObject>

// The plugin's one object: it makes the viewers of the program that loads
// it.
class PointViewerPlugin final : public QObject, public PointViewerFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VELUNOR_POINT_VIEWER_FACTORY_IID)
    Q_INTERFACES(PointViewerFactory)
public:
    Opened open(Platform& platform, std::shared_ptr<const SharedIndex> index, int point,
                QWidget* owner) override;
    Opened openAtp(Platform& platform, const std::string& atpPath, QWidget* owner) override;
};
