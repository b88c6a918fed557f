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

}  // namespace fiscora
