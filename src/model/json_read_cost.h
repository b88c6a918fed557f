#pragma once

// What reading a JSON text costs in memory, known before it is read: a text of
// many small values (`[{},{},...]`) takes twenty times its size as values,
// where the service's real answers take four to six times theirs. Plain C++.

#include <cstddef>
#include <string_view>

namespace fiscora::json {

// An estimate of the most heap that parse() takes at once for `text`, in bytes,
// on the high side: every value as a node in its array's or object's storage
// (grown by doubling to the next power of two), every object and array its own
// block, every string value and every text too long to be kept inside its node a
// block of its own, and for a moment the largest storage as it moves, the
// stack that destroying the values takes and the sets of keys of large objects.
// For a text of a megabyte or more it is never below what parse() takes, and
// about a third above it for the service's answers. One pass, no allocation
// beyond the nesting (cut off where the reader would refuse it). Any bytes may
// be passed; a malformed text is estimated as far as it goes.
std::size_t EstimateReadBytes(std::string_view text);

}  // namespace fiscora::json
