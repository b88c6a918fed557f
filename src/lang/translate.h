#pragma once

// The text lookup: every word that code puts on screen or on a document passes
// through TranslateText, which gives the applied language pack's form of it.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fiscora {

// The language-pack form of a text; the text itself when the applied pack has none.
// Safe to call from any thread.
std::string TranslateText(std::string_view text);

// One language's pairs: source text -> translation. Sources are matched exactly
// (letter case counts).
using TLanguagePairs = std::map<std::string, std::string, std::less<>>;

// Applies a copy of `pairs`, replacing the applied pack. Windows refresh their
// shown texts once they are told that the language changed.
void ApplyLanguagePairs(TLanguagePairs pairs);
// Removes the applied pack: every text shows its source form.
void RemoveLanguagePairs();

// What FillPlaceholders does with a placeholder that has no value left.
enum class TMissingValue { Keep, Drop };

// Fills the "%s" and "%d" placeholders of a (translated) pattern in order with the
// given texts; "%%" is a percent sign. Never reads past the values, so a pattern
// from a language pack cannot make it fail.
std::string FillPlaceholders(std::string_view pattern, const std::vector<std::string>& values,
                             TMissingValue missing);

}  // namespace fiscora
