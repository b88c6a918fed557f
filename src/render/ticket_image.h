#pragma once

// The receipt of a closed sale, purchase or return ticket.

#include <QImage>
#include <optional>
#include <string>
#include <vector>

#include "model/fiscora_types.h"
#include "model/proto/common.h"
#include "model/proto/message.h"
#include "model/proto/service.h"
#include "render/graphics_utils.h"

namespace fiscora {

// Where a receipt sends the buyer to check it when the ticket carries no check
// address of its own.
inline constexpr const char* kReceiptCheckSite = "http://consumer.oofd.kz";

// The fiscal sign printed on the receipt: the offline number with its mark for
// a ticket registered offline, otherwise the sign the service printed.
std::string TicketFiscalSign(const proto::ticket::TTicketRequest& ticket);

// The check site line: the check address up to its first "?", or the fixed
// site when there is none.
std::string TicketCheckSite(const std::string& printedTicket);

// Draws Request.ticket as a receipt into ResBitmap (resized to bmpWidth x the
// receipt's height; bmpWidth 0 means 380). Reg_Info may be absent. Runs on the
// application's thread; trace, when given, receives the layout. A receipt whose
// image would pass kMaxDocumentPixels is refused: ResBitmap is left empty and the
// result carries the message to show.
TRenderResult BuildTicketImage(QImage& ResBitmap, const proto::message::TRequest& Request,
                               bool isCopy, int bmpWidth,
                               const std::optional<proto::service::TRegInfo>& Reg_Info,
                               TVATCertificate Vat_Certificate,
                               const std::vector<proto::common::TTicketAd>& ads_info,
                               TRenderTrace* trace = nullptr);

}  // namespace fiscora
