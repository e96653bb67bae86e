#include "common/usererror.h"
#include "results/viewer/pointviewerfactory.h"
#include "results/viewer/pointvieweropen.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

#include <utility>

namespace {

// The plugin stays loaded until the program ends: the viewers it made may
// outlive any one call.
PointViewerFactory& loadPlugin() {
    static PointViewerFactory* factory = nullptr;
    if (factory)
        return *factory;
    // VELUNOR_POINT_VIEWER_MODULE: the plugin's path from the program's
    // folder, the same in the build tree and once installed.
    QPluginLoader plugin(QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral(VELUNOR_POINT_VIEWER_MODULE)));
    factory = qobject_cast<PointViewerFactory*>(plugin.instance());
    if (!factory)
        throw UserError("Nie można wczytać przeglądarki punktów: " +
                        plugin.errorString().toStdString());
    return *factory;
}

} // namespace

QWidget* openPointViewer(Platform& platform, std::shared_ptr<const SharedIndex> index, int point,
                         QWidget* owner) {
    PointViewerFactory::Opened opened = loadPlugin().open(platform, std::move(index), point, owner);
    if (!opened.viewer)
        throw UserError(opened.error);
    return opened.viewer;
}

QWidget* openAtpViewer(Platform& platform, const std::string& atpPath, QWidget* owner) {
    PointViewerFactory::Opened opened = loadPlugin().openAtp(platform, atpPath, owner);
    if (!opened.viewer)
        throw UserError(opened.error);
    return opened.viewer;
}
