/*
 * Gathers the owner window, the text and the caption of an error box and passes them to the
 * platform, turning the core's UTF-8 into QString on the way.
 */
#include "common/ui/errorbox.h"

#include "common/apptext.h"
#include "common/ui/corebytes.h"
#include "common/ui/platform.h"

#include <QApplication>
#include <QWidget>

QString applicationTitleText() {
    return fromCore(applicationTitle(toCore(QCoreApplication::applicationFilePath())));
}

void showErrorBox(Platform& platform, const std::string& message) {
    QWidget* owner = QApplication::activeWindow();
    // This may be null too; the box then has no owner.
    if (owner == nullptr)
        owner = QApplication::activeModalWidget();
    // Messages carry paths and system texts.
    platform.errorBox(owner, fromCore(errorBoxText(message)), applicationTitleText());
}
