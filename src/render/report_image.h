#pragma once

// Report images: Z and X reports, and reports by sections or by cashiers.

#include <QImage>
#include <optional>

#include "model/fiscora_types.h"
#include "model/proto/report.h"
#include "model/proto/service.h"
#include "render/graphics_utils.h"

namespace fiscora {

// A Z report (ReportType 0) or an X report (1). Other types leave the title rows
// empty. bmpWidth 0 means 380. Runs on the application's thread. A report whose
// image would pass kMaxDocumentPixels is refused: ResBitmap is left empty and the
// result carries the message to show.
TRenderResult BuildZXReportImage(QImage& ResBitmap, const proto::report::TZXReport& report,
                                 int ReportType, bool isCopy, int bmpWidth,
                                 const std::optional<proto::service::TRegInfo>& Reg_Info,
                                 const TVATCertificate& Vat_Certificate,
                                 TRenderTrace* trace = nullptr);

// A report by sections (ReportType 2) or by cashiers (3), refused like the above.
TRenderResult BuildCustomReportImage(QImage& ResBitmap, const proto::report::TZXReport& report,
                                     int ReportType, int bmpWidth,
                                     const std::optional<proto::service::TRegInfo>& Reg_Info,
                                     const TVATCertificate& Vat_Certificate,
                                     TRenderTrace* trace = nullptr);

}  // namespace fiscora
