/*
 * Answers the windows' requests with modal Qt dialogs and boxes, each built for one call and gone
 * when it returns. File dialogs differ only in their setup and share one final step, which turns a
 * cancelled or empty choice into an empty optional and gives paths the system's separators. Plain
 * boxes likewise share one helper, and starting a program is passed on to a free function.
 */
#include "common/ui/platform.h"

#include "common/ui/corebytes.h"
#include "common/ui/programstart.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace {

// A dialog object rather than the static getters: getOpenFileName() only
// takes names of existing files. Leaving the title empty lets the dialog
// show its own default ("Open", "Save As").
std::optional<QString> chosenFile(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return std::nullopt;
    return shownPath(chosen.front());
}

std::optional<QString> runFileDialog(QWidget* parent, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Matters only when saving, where Qt would otherwise ask about an existing file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    return chosenFile(dialog);
}

// Windows' own dialog opens in the dialog's directory and keeps only the
// name of a selected file: the two are given apart.
void startAt(QFileDialog& dialog, const QString& suggestedPath) {
    const DialogStart start = dialogStart(suggestedPath);
    // A path that ends in a separator has no file name; the dialog then keeps its own starting
    // folder too.
    if (start.name.isEmpty())
        return;
    dialog.setDirectory(start.folder);
    dialog.selectFile(start.name);
}

void runBox(QWidget* owner, QMessageBox::Icon icon, const QString& text, const QString& caption) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    // By default Qt guesses the format, and a message with something like "<b>" in it could be
    // shown as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

DialogStart dialogStart(const QString& suggestedPath) {
    if (suggestedPath.isEmpty())
        return {};
    // In the working directory /home/u, "out/a.png" gives the folder "/home/u/out" and the name
    // "a.png".
    const QFileInfo suggested(suggestedPath);
    return {suggested.absolutePath(), suggested.fileName()};
}

std::optional<QString> DesktopPlatform::openFileName(QWidget* parent) {
    return runFileDialog(parent, QFileDialog::AcceptOpen);
}

std::optional<QString> DesktopPlatform::openFileIn(QWidget* parent, const QString& title,
                                                   const QString& folder) {
    QFileDialog dialog(parent, title, folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Unlike the plain open dialog, this one does not accept the name of a file that does not
    // exist.
    dialog.setFileMode(QFileDialog::ExistingFile);
    return chosenFile(dialog);
}

std::optional<QString> DesktopPlatform::saveFileName(QWidget* parent) {
    return runFileDialog(parent, QFileDialog::AcceptSave);
}

std::optional<QString> DesktopPlatform::exportFileName(QWidget* parent, const ExportFile& file) {
    QFileDialog dialog(parent, file.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A new name is allowed, and DontConfirmOverwrite stays unset, so Qt asks before an existing
    // file is chosen.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(file.filter);
    dialog.setDefaultSuffix(file.suffix);
    // Runs after the mode and filter are set and before the dialog opens; an empty suggestion
    // changes nothing.
    startAt(dialog, file.suggestedPath);
    return chosenFile(dialog);
}

std::optional<QString> DesktopPlatform::folderName(QWidget* parent, const QString& title,
                                                   const QString& start) {
    // The static getter is enough here, as a folder has to exist anyway; it returns an empty
    // string on cancel.
    const QString chosen = QFileDialog::getExistingDirectory(parent, title, start);
    if (chosen.isEmpty())
        return std::nullopt;
    return shownPath(chosen);
}

void DesktopPlatform::messageBox(QWidget* owner, const QString& text, const QString& caption) {
    runBox(owner, QMessageBox::NoIcon, text, caption);
}

void DesktopPlatform::informationBox(QWidget* owner, const QString& text, const QString& caption) {
    runBox(owner, QMessageBox::Information, text, caption);
}

void DesktopPlatform::errorBox(QWidget* owner, const QString& text, const QString& title) {
    runBox(owner, QMessageBox::Critical, text, title);
}

bool DesktopPlatform::errorBoxOffering(QWidget* owner, const QString& text, const QString& title,
                                       const QString& action) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Close, owner);
    box.setTextFormat(Qt::PlainText);
    // The box owns this button, so the pointer holds only until the function returns.
    QPushButton* take = box.addButton(action, QMessageBox::AcceptRole);
    // Enter takes the offered action rather than Close.
    box.setDefaultButton(take);
    box.exec();
    // Leaving by Close or Escape gives false.
    return box.clickedButton() == take;
}

void DesktopPlatform::startProgram(const QString& windowsPath) {
    startWindowsProgram(windowsPath);
}
