#include "common/ui/errorbox.h"

#include "common/apptext.h"
#include "common/ui/platform.h"

#include <QApplication>
#include <QFile>
#include <QWidget>

QString applicationTitleText() {
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    return QString::fromLocal8Bit(applicationTitle(program.toStdString()));
}

void showErrorBox(Platform& platform, const std::string& message) {
    QWidget* owner = QApplication::activeWindow();
    if (owner == nullptr)
        owner = QApplication::activeModalWidget();
    // Messages carry paths and system texts in the local 8-bit encoding.
    platform.errorBox(owner, QString::fromLocal8Bit(errorBoxText(message)), applicationTitleText());
}
