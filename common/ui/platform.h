#pragma once

#include <QString>
#include <optional>

class QWidget;

// What the step windows ask of the desktop: dialogs, boxes and starting a
// program. Behind one interface so that tests can answer it.
class Platform {
public:
    virtual ~Platform() = default;

    // The platform's open-file dialog: default title, no filter, no default
    // extension; a typed name of a file that does not exist is accepted.
    // Empty when the user cancels.
    virtual std::optional<QString> openFileName(QWidget* parent) = 0;
    // The save-file dialog: as above, and it never asks before overwriting.
    virtual std::optional<QString> saveFileName(QWidget* parent) = 0;

    // An open-file dialog titled `title`, in `folder`, without a filter: the
    // chosen file, empty when the user cancels. By default the plain one.
    virtual std::optional<QString> openFileIn(QWidget* parent, const QString& title,
                                              const QString& folder) {
        (void)title;
        (void)folder;
        return openFileName(parent);
    }

    // What an export dialog asks for: a file of one type, offered under a
    // suggested name.
    struct ExportFile {
        QString title;
        // Preselected in the dialog: a folder and a file name.
        QString suggestedPath;
        // One file-type filter, e.g. "Obraz PNG (*.png)".
        QString filter;
        // Added to a typed name that has none, e.g. "png".
        QString suffix;
    };
    // A save-file dialog for exporting a picture or a table, unlike the
    // steps' plain one: titled, filtered, and it asks before overwriting.
    // Empty when the user cancels. By default the plain save dialog.
    virtual std::optional<QString> exportFileName(QWidget* parent, const ExportFile& file) {
        (void)file;
        return saveFileName(parent);
    }

    // A folder dialog titled `title`, starting in `start`: the chosen
    // folder, empty when the user cancels. By default none is chosen.
    virtual std::optional<QString> folderName(QWidget* parent, const QString& title,
                                              const QString& start) {
        (void)parent;
        (void)title;
        (void)start;
        return std::nullopt;
    }

    // A plain message box: text, caption, one OK button, no icon.
    virtual void messageBox(QWidget* owner, const QString& text, const QString& caption) = 0;
    // A message box with the information icon and one OK button.
    virtual void informationBox(QWidget* owner, const QString& text, const QString& caption) = 0;
    // The application's error box: error icon, one OK button.
    virtual void errorBox(QWidget* owner, const QString& text, const QString& title) = 0;

    // Starts a program file (a Windows path) hidden, without waiting; a
    // failure is ignored.
    virtual void startProgram(const QString& windowsPath) = 0;
    // An error box that offers one action besides closing it: true when the
    // user takes `action` (a button of that text). By default the plain
    // error box, and the action is not taken.
    virtual bool errorBoxOffering(QWidget* owner, const QString& text, const QString& title,
                                  const QString& action) {
        (void)action;
        errorBox(owner, text, title);
        return false;
    }
};

// Where a save dialog offering `suggestedPath` opens: the folder (made
// absolute against the working directory) and, apart, the file name in it.
// Both empty for an empty path.
struct DialogStart {
    QString folder;
    QString name;
    friend bool operator==(const DialogStart&, const DialogStart&) = default;
};
DialogStart dialogStart(const QString& suggestedPath);

// The real desktop: Qt's dialogs and message boxes, and the program start
// described in programstart.h.
class DesktopPlatform final : public Platform {
public:
    std::optional<QString> openFileName(QWidget* parent) override;
    std::optional<QString> saveFileName(QWidget* parent) override;
    std::optional<QString> openFileIn(QWidget* parent, const QString& title,
                                      const QString& folder) override;
    std::optional<QString> exportFileName(QWidget* parent, const ExportFile& file) override;
    std::optional<QString> folderName(QWidget* parent, const QString& title,
                                      const QString& start) override;
    void messageBox(QWidget* owner, const QString& text, const QString& caption) override;
    void informationBox(QWidget* owner, const QString& text, const QString& caption) override;
    void errorBox(QWidget* owner, const QString& text, const QString& title) override;
    void startProgram(const QString& windowsPath) override;
    bool errorBoxOffering(QWidget* owner, const QString& text, const QString& title,
                          const QString& action) override;
};
