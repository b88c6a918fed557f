#include "viewer/frm_document_image.h"

namespace fiscora {

TfrmDocumentImage::TfrmDocumentImage(QWidget* parent) : QWidget(parent) {
  setObjectName("frmDocumentImage");
}

TfrmDocumentImage::~TfrmDocumentImage() = default;

void TfrmDocumentImage::VertScrollBox1Resize() {}

}  // namespace fiscora
