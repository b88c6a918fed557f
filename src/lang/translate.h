#pragma once

// The text lookup: every word that code puts on screen or on a document passes
// through TranslateText, which gives the applied language pack's form of it.

#include <map>
#include <string>
#include <string_view>
#include <vector>

// Patterns from the pack ("Продаж: %d") are filled with FillPlaceholders.
#include "common/placeholders.h"

namespace fiscora {

// The language-pack form of a text; the text itself when the applied pack has none
// (an empty form is none).
// Once collecting has started, every distinct non-empty text asked for is kept
// for the translators' export. Safe to call from any thread.
std::string TranslateText(std::string_view text);

// Starts keeping the texts asked for; they are kept for the rest of the run.
// The main window starts it when it is created.
void StartCollectingTexts();
// The texts asked for since collecting started, each once, in first-seen order
// (letter case counts).
std::vector<std::string> CollectedTexts();

// One language's pairs: source text -> translation. Sources are matched exactly
// (letter case counts).
using TLanguagePairs = std::map<std::string, std::string, std::less<>>;

// Applies a copy of `pairs`, replacing the applied pack. Windows refresh their
// shown texts once they are told that the language changed.
void ApplyLanguagePairs(TLanguagePairs pairs);
// Removes the applied pack: every text shows its source form.
void RemoveLanguagePairs();

}  // namespace fiscora
