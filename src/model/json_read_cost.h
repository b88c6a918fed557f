#pragma once

// What reading a JSON text costs in memory, known before it is read: a text of
// many small values (`[{},{},...]`) takes twenty times its size as values,
// where the service's real answers take two to three times theirs. Plain C++.

#include <cstddef>
#include <string_view>

namespace fiscora::json {

// An upper estimate of the heap that parse() takes for the value of `text`, in
// bytes: every value as a node in its array's or object's storage (which may
// have grown to twice what it holds), every object and array its own block,
// every string too long to be kept inside its node its own block. One pass, no
// allocation beyond the nesting (cut off where the reader would refuse it).
// Any bytes may be passed; a malformed text is estimated as far as it goes.
std::size_t EstimateReadBytes(std::string_view text);

}  // namespace fiscora::json
