#pragma once

#include <memory>

class QLocale;
class QTranslator;

// Qt's own texts (file dialogs, standard buttons) in the language of
// `locale`, from the translations installed with Qt (qtbase_*.qm in Qt's
// translations folder). Null when none is installed for that language,
// which is no error: Qt then speaks English.
std::unique_ptr<QTranslator> qtTranslationsFor(const QLocale& locale);
