#pragma once

// The scanner window's decisions, in plain C++: whether the camera may start,
// what a finished scan shows and whether its code goes into the ticket, and the
// window's messages.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "scanner/barcode_decoder.h"

namespace fiscora {

// The run-time permission asked for before capture starts.
inline constexpr const char* kCameraPermission = "android.permission.CAMERA";
// A scan that finds nothing empties a non-empty information line this much later.
constexpr int kLabelClearDelayMs = 3000;
// The information line's text before the first scan.
inline constexpr const char* kInitialInfoText = "Text";

// Capture starts only when exactly one answer comes back and it grants access.
bool CameraPermissionGranted(const std::vector<bool>& answers);

enum class TScanSource { Camera, ImageFile };

// What the window does when a decode finishes.
struct TScanReaction {
  std::optional<std::string> InfoText;      // the new information line, when it changes
  std::optional<std::string> AcceptedCode;  // goes into the ticket, then the window closes
  bool ClearInfoLater = false;              // empty the information line after the delay
};

// "[code]: text", the code being the format's number modulo 256 (so a QR Code
// shows 0).
std::string ScanResultText(const TDecodedBarcode& code);

// A camera scan that finds nothing leaves the line as it is and, when the line
// shows something, has it emptied later; an image file that holds no code says
// so. fileName is the file's name for messages about image files.
TScanReaction ReactToScan(const std::optional<TDecodedBarcode>& result, bool infoEmpty,
                          TScanSource source, const std::string& fileName = {});

// Messages of the window (already translated).
std::string NoCameraText();
std::string CameraStartingText();
std::string CameraRefusedText();
std::string CameraFailedText(const std::string& reason);
std::string NotAnImageText(const std::string& fileName);
std::string NoCodeInImageText(const std::string& fileName);
std::string SearchingImageText(const std::string& fileName);
// A picture file over the size limits (maxMegabytes as a file, maxMegapixels
// decoded).
std::string PictureTooLargeText(const std::string& fileName, std::size_t maxMegabytes,
                                long long maxMegapixels);
// The open dialog's filter: the picture formats (patterns such as "*.png
// *.webp"), then every file.
std::string PictureFileFilterText(const std::string& patterns);

}  // namespace fiscora
