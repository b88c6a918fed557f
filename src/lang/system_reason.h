#pragma once

// The reason the system gave for a failure, in the user's language.

#include <string>
#include <string_view>

namespace fiscora {

// `reason` as the system or the file reader gives it (the C library's English
// text such as "No space left on device", or "not a regular file", "larger
// than N bytes") in the applied language: each known reason has a Russian
// source text that passes through the lookup like any other, so a message built
// from a template and a reason reads in one language. A reason it does not know
// (already in the system's language, say) is given as it stands.
std::string SystemReasonText(std::string_view reason);

}  // namespace fiscora
