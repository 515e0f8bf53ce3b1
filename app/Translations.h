#pragma once

class QCoreApplication;

namespace tropolux {

// Gives Qt's own texts the user's language: the file dialogs' labels and
// buttons, the context menus of text fields, the names of keys in
// shortcuts ("Strg+Umschalt+S") and the command line's help and errors.
// Our texts are German already; Qt's would otherwise stay English. Reads
// the "qtbase" catalogue for the user's languages from Qt's translations
// folder (Debian: qt6-translations-l10n) and installs it on `app`. Returns
// whether one was found; without one, Qt's texts stay English.
bool LoadQtTranslations(QCoreApplication& app);

} // namespace tropolux
