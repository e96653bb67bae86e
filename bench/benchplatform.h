#pragma once

#include "common/ui/platform.h"

#include <QString>

#include <functional>
#include <optional>

// The desktop of a benchmark: the open dialog answers with one file, nothing
// is saved or started, and a box, which should not come up, goes to onBox
// (the first one is kept in firstBox too) to spoil the figure.
class BenchPlatform final : public Platform {
public:
    QString openAnswer;
    QString firstBox;
    std::function<void(const QString&)> onBox;

    std::optional<QString> openFileName(QWidget*) override { return openAnswer; }
    std::optional<QString> saveFileName(QWidget*) override { return std::nullopt; }
    void messageBox(QWidget*, const QString& text, const QString&) override { box(text); }
    void informationBox(QWidget*, const QString& text, const QString&) override { box(text); }
    void errorBox(QWidget*, const QString& text, const QString&) override { box(text); }
    void startProgram(const QString&) override {}

private:
    void box(const QString& text) {
        if (firstBox.isEmpty())
            firstBox = text;
        if (onBox)
            onBox(text);
    }
};
