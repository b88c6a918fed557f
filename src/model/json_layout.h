#pragma once

// Re-laying out JSON text without reading its values.

#include <string>
#include <string_view>

namespace fiscora::json {

// The JSON text indented as write() indents (two spaces per level, CR LF line
// breaks), with every token kept as it was written: numbers keep their digits
// ("1.10", "1e2", twenty-digit integers), strings their escapes, objects their key
// order and repeated keys. Only characters above ASCII change form: each becomes
// \u escapes of its UTF-16 code units, the same value in pure ASCII. `text` must
// already be valid JSON (parse() it first; a leading byte-order mark is dropped); a blank text
// gives "{\r\n}", as write() gives for the empty object that parse() makes of it.
std::string Reindent(std::string_view text);

}  // namespace fiscora::json
