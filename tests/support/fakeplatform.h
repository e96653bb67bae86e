/*
 * Stands in for Platform so that window code runs to its end without a dialog waiting for a user.
 * A test queues answers before the step that asks for them; a dialog takes one from the front of
 * its queue through take(), and a box goes through record(), which stores it and then calls onBox.
 * The test reads the public members afterwards. Nothing here is reset between steps, so counts and
 * records add up until the test clears them.
 */
#pragma once

#include "common/ui/platform.h"
#include "tests/support/qtprint.h"

#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

// A scripted desktop for window tests: dialogs answer from queues (an empty
// queue answers "cancel"), every box and program start is recorded.
class FakePlatform final : public Platform {
public:
    struct Box {
        enum Kind { Message, Information, Error } kind;
        QString text;
        QString caption;
        // Kept as a bare pointer, neither owned nor followed: once that window is deleted it must
        // not be dereferenced.
        QWidget* owner;
    };

    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<std::optional<QString>> exportAnswers;
    std::vector<ExportFile> exportRequests;
    std::deque<std::optional<QString>> folderAnswers;
    std::vector<Box> boxes;
    std::vector<QString> startedPrograms;
    // The answers of boxes that offer an action (errorBoxOffering, recorded
    // as error boxes); an empty queue declines.
    std::deque<bool> offerAnswers;
    std::vector<QString> offeredActions;
    int openDialogsShown = 0;
    int saveDialogsShown = 0;
    // Called while a box is "open", e.g. to check what is on screen.
    std::function<void(const Box&)> onBox;

    std::optional<QString> openFileName(QWidget*) override {
        ++openDialogsShown;
        return take(openAnswers);
    }
    // The folders the open dialogs with a folder of their own started in.
    std::vector<QString> openFolders;
    std::optional<QString> openFileIn(QWidget* parent, const QString&,
                                      const QString& folder) override {
        openFolders.push_back(folder);
        // Goes through openFileName, so it uses the same answers and raises the same
        // openDialogsShown count.
        return openFileName(parent);
    }
    std::optional<QString> saveFileName(QWidget*) override {
        ++saveDialogsShown;
        return take(saveAnswers);
    }
    std::optional<QString> exportFileName(QWidget*, const ExportFile& file) override {
        // Recorded before the answer is taken, so cancelled dialogs leave a request too.
        exportRequests.push_back(file);
        return take(exportAnswers);
    }
    std::optional<QString> folderName(QWidget*, const QString&, const QString&) override {
        return take(folderAnswers);
    }
    void messageBox(QWidget* owner, const QString& text, const QString& caption) override {
        record({Box::Message, text, caption, owner});
    }
    void informationBox(QWidget* owner, const QString& text, const QString& caption) override {
        record({Box::Information, text, caption, owner});
    }
    void errorBox(QWidget* owner, const QString& text, const QString& title) override {
        record({Box::Error, text, title, owner});
    }
    bool errorBoxOffering(QWidget* owner, const QString& text, const QString& title,
                          const QString& action) override {
        offeredActions.push_back(action);
        // The box is recorded before the queue is looked at, so onBox can still push the answer to
        // this very box.
        record({Box::Error, text, title, owner});
        if (offerAnswers.empty())
            return false;
        const bool taken = offerAnswers.front();
        offerAnswers.pop_front();
        return taken;
    }
    void startProgram(const QString& windowsPath) override {
        startedPrograms.push_back(windowsPath);
    }

    std::vector<Box> boxesOf(Box::Kind kind) const {
        std::vector<Box> found;
        for (const Box& box : boxes)
            if (box.kind == kind)
                found.push_back(box);
        return found;
    }

private:
    static std::optional<QString> take(std::deque<std::optional<QString>>& queue) {
        if (queue.empty())
            return std::nullopt;
        const bool chosen = queue.front().has_value();
        // Copied out before pop_front destroys the entry. A queued nullopt also means "cancel",
        // but unlike an empty queue it uses up one entry, so a cancel can stand between two
        // answers.
        const QString answer = chosen ? *queue.front() : QString();
        queue.pop_front();
        if (!chosen)
            return std::nullopt;
        return answer;
    }
    void record(const Box& box) {
        // Stored first, so onBox finds this box at the end of `boxes`.
        boxes.push_back(box);
        if (onBox)
            onBox(box);
    }
};
