/*
 * Picks the camera at build time: Qt Multimedia's camera when available, otherwise TNoCamera,
 * which reports no camera.
 */
#include "scanner/scanner_camera.h"

#ifdef FISCORA_HAVE_QT_CAMERA
#include "scanner/qt_scanner_camera.h"
#endif

namespace fiscora {

std::unique_ptr<IScannerCamera> MakeSystemCamera() {
#ifdef FISCORA_HAVE_QT_CAMERA
  return std::make_unique<TQtScannerCamera>();
#else
  return std::make_unique<TNoCamera>();
#endif
}

}  // namespace fiscora
