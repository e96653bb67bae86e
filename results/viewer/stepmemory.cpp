#include "results/viewer/stepmemory.h"

#include "common/ui/corebytes.h"

#include <QCryptographicHash>
#include <QSettings>

namespace {

QSettings settings() {
    // An INI file on every system, so that the tests can move it
    // (QSettings::setPath) and a Windows user finds it beside the rest.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "Velunor", "velunor");
}

// A folder's key: the settings take no "/" or "\" in a key, and compare
// keys without regard to case on Windows; the folder's bytes are kept
// whole in a hash.
QString keyOf(const std::string& folder) {
    return "krokCzasowy/" +
           QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromStdString(folder),
                                                        QCryptographicHash::Sha256)
                                   .toHex());
}

} // namespace

std::optional<std::string> rememberedStep(const std::string& folder) {
    const QVariant text = settings().value(keyOf(folder) + "/krok");
    if (!text.isValid())
        return std::nullopt;
    return toCore(text.toString());
}

void rememberStep(const std::string& folder, const std::string& text) {
    QSettings memory = settings();
    if (text.empty()) {
        memory.remove(keyOf(folder));
        return;
    }
    memory.setValue(keyOf(folder) + "/folder", fromCore(folder));
    memory.setValue(keyOf(folder) + "/krok", fromCore(text));
}
