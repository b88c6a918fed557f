#pragma once

// zxing-cpp as the scanner's decoders use it: the formats of the scanner's
// table and one read of a luminance picture. Internal to the scanner's
// decoding core.

#include <ZXing/BarcodeFormat.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "scanner/barcode_decoder.h"

namespace fiscora::zxing_read {

// Every format of the scanner's table.
ZXing::BarcodeFormats TableFormats();
// The formats whose codes are accepted as marking codes.
ZXing::BarcodeFormats MarkingFormats();

// One read; a code outside the table counts as nothing.
std::optional<TDecodedBarcode> ReadOne(const ZXing::ImageView& view,
                                       const ZXing::DecodeHints& hints);

// dst = 255 - src for count bytes.
void InvertBytes(const std::uint8_t* src, std::size_t count, std::uint8_t* dst);

}  // namespace fiscora::zxing_read
