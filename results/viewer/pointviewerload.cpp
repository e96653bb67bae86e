#include "common/usererror.h"
#include "results/viewer/pointvieweropen.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace {

using NewPointViewer = decltype(&velunorNewPointViewer);

// The module stays loaded until the program ends: the viewers it made may
// outlive any one call.
NewPointViewer loadModule() {
    static NewPointViewer entry = nullptr;
    if (entry)
        return entry;
    // VELUNOR_POINT_VIEWER_MODULE: the module's path from the program's
    // folder, the same in the build tree and once installed.
    QLibrary module(QDir(QCoreApplication::applicationDirPath())
                        .filePath(QStringLiteral(VELUNOR_POINT_VIEWER_MODULE)));
    if (!module.load())
        throw UserError("Nie można wczytać przeglądarki punktów: " +
                        module.errorString().toStdString());
    entry = reinterpret_cast<NewPointViewer>(module.resolve("velunorNewPointViewer"));
    if (!entry)
        throw UserError("Nie można wczytać przeglądarki punktów: " +
                        module.errorString().toStdString());
    return entry;
}

} // namespace

QWidget* openPointViewer(Platform& platform, const std::string& resultsPath, int point,
                         QWidget* owner) {
    std::string error;
    QWidget* viewer = loadModule()(platform, resultsPath, point, owner, error);
    if (!viewer)
        throw UserError(error);
    return viewer;
}
