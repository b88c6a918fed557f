#pragma once

#include <string>
#include <string_view>

namespace fiscora {

// The language-pack form of a text; the text itself when the applied pack has none.
// Every word that code puts on screen or on a document passes through here.
std::string TranslateText(std::string_view text);

}  // namespace fiscora
