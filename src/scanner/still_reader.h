#pragma once

// Reading a code from a still picture (a picture file) with every effort:
// where a camera frame gets a quick look because the next one follows at
// once, a picture is read once and time is no constraint. The decoder
// searches it hard and turned by quarters, and when that finds no marking
// code the picture is also looked at inverted, with a margin of paper added
// round it, through the decoder's other binarizers, with its contrast
// stretched, in downscaled copies, and strip by strip for a Data Matrix, each
// alone and then two at a time. The first marking code found ends the search;
// its text is the decoder's, untouched. Plain C++; safe to call from any
// thread.

#include <optional>
#include <string>

#include "scanner/barcode_decoder.h"

namespace fiscora {

// The ways of looking at a picture beyond the decoder's own search (try
// harder, with rotations).
enum class TScanEffort : unsigned {
  Inverted = 1u << 0,    // dark and light swapped
  QuietZone = 1u << 1,   // a margin of paper added round a code cut tight to its edge
  Binarizers = 1u << 2,  // the decoder's global-histogram, fixed-threshold and bool-cast binarizers
  Contrast = 1u << 3,    // stretched over the whole grey range, across the picture or locally
  Downscaled = 1u << 4,  // copies of a large photo at a half and a quarter of its size
  Strips = 1u << 5,      // a Data Matrix looked for strip by strip down the picture
};

// A set of efforts.
struct TScanEfforts {
  unsigned Bits = 0;

  static constexpr TScanEfforts None() { return {}; }
  static constexpr TScanEfforts All() { return {(1u << 6) - 1}; }
  constexpr bool Has(TScanEffort effort) const {
    return (Bits & static_cast<unsigned>(effort)) != 0;
  }
  constexpr TScanEfforts operator|(TScanEffort effort) const {
    return {Bits | static_cast<unsigned>(effort)};
  }
  constexpr bool operator==(const TScanEfforts&) const = default;
};

constexpr TScanEfforts operator|(TScanEffort a, TScanEffort b) {
  return TScanEfforts{static_cast<unsigned>(a)} | b;
}

// "inverted", "quiet zone + downscaled", ...; "decoder's own search" for none.
std::string EffortNames(TScanEfforts efforts);

struct TStillRead {
  // The first marking code found; when there is none, the first code found
  // that is only shown; nothing when the picture holds no code of the table.
  std::optional<TDecodedBarcode> Code;
  // What the read that found it took beyond the decoder's own search.
  TScanEfforts Efforts;
};

// Reads a still picture with the decoder's own search and then each allowed
// effort alone and two at a time, until a marking code is found. A decoder
// failure of any kind counts as nothing found.
TStillRead ReadStillPicture(const TScanPixels& picture,
                            TScanEfforts allowed = TScanEfforts::All()) noexcept;

}  // namespace fiscora
