#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fiscora {

// The language-pack form of a text; the text itself when the applied pack has none.
// Every word that code puts on screen or on a document passes through here.
std::string TranslateText(std::string_view text);

// What FillPlaceholders does with a placeholder that has no value left.
enum class TMissingValue { Keep, Drop };

// Fills the "%s" and "%d" placeholders of a (translated) pattern in order with the
// given texts; "%%" is a percent sign. Never reads past the values, so a pattern
// from a language pack cannot make it fail.
std::string FillPlaceholders(std::string_view pattern, const std::vector<std::string>& values,
                             TMissingValue missing);

}  // namespace fiscora
