#include "common/ui/filedialogs.h"

#include "common/devicename.h"
#include "common/ui/corebytes.h"
#include "common/ui/platform.h"

#include <QDir>
#include <QFileInfo>

namespace {

std::optional<std::string> takeChosenFile(const std::optional<QString>& answer) {
    if (!answer || answer->isEmpty())
        return std::nullopt;
    const QFileInfo chosen(*answer);
    const QString path = shownPath(chosen.absoluteFilePath());
    // A folder that cannot be entered leaves the working directory as it
    // is; the file's own use then reports what is wrong with it.
    QDir::setCurrent(chosen.absolutePath());
    return toCore(path);
}

} // namespace

std::optional<std::string> runOpenDialog(Platform& platform, QWidget* parent) {
    return takeChosenFile(platform.openFileName(parent));
}

std::optional<std::string> runSaveDialog(Platform& platform, QWidget* parent) {
    const std::optional<QString> answer = platform.saveFileName(parent);
    // A device name (Windows keeps CON, AUX, COM1 ... in every folder) is
    // refused before anything is written or the working directory moves.
    if (answer && !answer->isEmpty())
        refuseDeviceName(toCore(shownPath(QFileInfo(*answer).absoluteFilePath())));
    return takeChosenFile(answer);
}
