#pragma once

// Texts for controls: the language-pack form of a source text, and the signal
// that makes every window refresh the texts it shows.

#include <QString>
#include <string_view>

namespace fiscora {

// The language-pack form of `source`, ready for a control.
QString UiText(std::string_view source);

// Tells every window that the applied language pack changed. Each window and
// each of its pages then refreshes the texts it shows (their RetranslateUi).
void AnnounceLanguageChange();

// Qt's own texts (the file dialogs, OK and Cancel, an edit's context menu, the
// reasons Qt gives for a failure) in the language of the pack named `language`:
// "KZ" in Kazakh where Qt has a translation and in Russian otherwise, "RU" in
// Russian; any other name leaves them in English. The translations are Debian's
// (qt6-translations-l10n), read from Qt's translations folder; without them Qt
// stays in English. Gives the language whose translations are used ("kk",
// "ru"), or an empty text.
QString UseQtTranslations(std::string_view language);

}  // namespace fiscora
