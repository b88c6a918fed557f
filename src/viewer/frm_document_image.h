#pragma once

#include <QImage>
#include <QWidget>

namespace fiscora {

// The window in which a rendered receipt or report is shown, scrolled, shared and printed.
class TfrmDocumentImage : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmDocumentImage(QWidget* parent = nullptr);
  ~TfrmDocumentImage() override;

  // The document bitmap; renderers draw into it.
  QImage& Bitmap() { return FBitmap; }
  // Fits the image to the scroll box width.
  void VertScrollBox1Resize();

 private:
  QImage FBitmap;
};

}  // namespace fiscora
