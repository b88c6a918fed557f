// Closing the ticket on the service, its receipt, the dump files and the copy of
// the last ticket closed.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "model/json_mapping.h"
#include "render/ticket_image.h"
#include "ticket/ticket_page.h"
#include "ticket/ticket_widgets.h"
#include "viewer/frm_document_image.h"
#include "widgets/message_boxes.h"
#include "widgets/qt_text.h"

namespace fiscora {

TTicketForm TTicketPage::Form() const {
  TTicketForm form;
  form.kkm_ofd_id = S(edTicketKkmOfdId_->text());
  form.pin = S(edTicketPin_->text());
  form.operation = cbOperationType_->currentIndex();
  form.markup = {cbMarkup_->currentIndex(), S(edMarkup_->text())};
  form.discount = {cbDiscount_->currentIndex(), S(edDiscount_->text())};
  form.taxation = cbTaxationType_->currentIndex();
  form.cash = {cbCash_->isChecked(), S(edCash_->text())};
  form.card = {cbCard_->isChecked(), S(edCard_->text())};
  form.mobile = {cbMobile_->isChecked(), S(edMobile_->text())};
  form.client_id_checked = cbClientID_->isChecked();
  form.client_id = S(edClientID_->text());
  return form;
}

void TTicketPage::btnCompleteTicketClick() {
  TTicketForm form = Form();
  // The request agrees with itself: its total is that of the page as it is now,
  // with the discount and markup it sends.
  if (draft_.Totals(form.markup, form.discount) != totals_) CalcTotal();
  // Written as JSON only here, once for the dump and once for the wire.
  const TSimpleTicketRequest request = draft_.Request(form, totals_);

  const std::string path = DumpPath(dump_folder_, kRequestDumpName);
  std::string error;
  if (!WriteDumpFile(path, RequestDumpText(request), error))
    Host().Messages().ShowMessage(DumpFailedMessage(path, error));  // the sale goes on

  QPointer<TTicketPage> self(this);
  TCallReactions reactions;
  reactions.on_answer = [self](const TCallOutcome& outcome) {
    if (self) self->WriteResponseDump(outcome);
  };
  reactions.prepare = ResponseDumpOf;
  reactions.on_success = [self, request](const TCallOutcome& outcome) {
    if (self) self->ShowClosedTicket(request, outcome);
  };
  StartServiceCall(Host(), endpoints::TradeOperation, json::ToJson(request), std::move(reactions));
}

void TTicketPage::WriteResponseDump(const TCallOutcome& outcome) {
  // Made on the call's worker; none for another status or a body that is not
  // JSON (the reading says so).
  if (!outcome.failure.empty() || !outcome.prepared) return;
  const std::string path = DumpPath(dump_folder_, kResponseDumpName);
  std::string error;
  if (!WriteDumpFile(path, *outcome.prepared, error))
    Host().Messages().ShowMessage(DumpFailedMessage(path, error));
}

void TTicketPage::ShowClosedTicket(const TSimpleTicketRequest& sent, const TCallOutcome& outcome) {
  const TTicketAnswer answer = ReadTicketAnswer(outcome.envelope.envelope);
  if (!answer.ticket) {
    Host().Messages().ShowMessage(answer.message);
    return;
  }
  lblChangeSum_->SetValue(Q(FormatTotal(answer.change)));
  copy_request_ = CopyRequestFor(sent, answer.ticket->request.ticket);
  btnPrintCopy_->setVisible(true);
  ShowReceipt(*answer.ticket, false);
}

void TTicketPage::ShowReceipt(const TReturnedTicket& ticket, bool isCopy) {
  TfrmDocumentImage* viewer = Host().DocumentViewer();
  if (viewer == nullptr) return;
  // Drawn apart and handed over whole: a receipt too large to draw leaves the
  // viewer with the document it had.
  QImage image;
  const TRenderResult drawn =
      BuildTicketImage(image, ticket.request, isCopy, 0, ticket.response.reg_info,
                       ticket.response.vat_certificate, ticket.response.ads_info);
  if (!drawn) {
    Host().Messages().ShowMessage(drawn.Message);
    return;
  }
  viewer->ShowDocument(std::move(image), drawn.Lines);
}

// ---- The copy of the last ticket ----

void TTicketPage::btnPrintCopyClick() {
  if (copy_request_.kkm_ofd_id == 0) return;  // no ticket closed yet
  copy_request_.is_original = false;
  QPointer<TTicketPage> self(this);
  TCallReactions reactions;
  reactions.on_answer = [self](const TCallOutcome& outcome) {
    if (self) self->WriteResponseDump(outcome);
  };
  reactions.prepare = ResponseDumpOf;
  reactions.on_success = [self](const TCallOutcome& outcome) {
    if (self) self->ShowCopy(outcome);
  };
  StartServiceCall(Host(), endpoints::GetDocument, json::ToJson(copy_request_),
                   std::move(reactions));
}

void TTicketPage::ShowCopy(const TCallOutcome& outcome) {
  const TCopyAnswer answer = ReadCopyAnswer(outcome.envelope.envelope);
  if (!answer.ok) {
    Host().Messages().ShowMessage(answer.message);
    return;
  }
  lblChangeSum_->SetValue(Q(FormatTotal(answer.change)));
  copy_request_.pin = S(edTicketPin_->text());
  copy_request_.is_printable = true;
  copy_request_.fr_shift_number = answer.fr_shift_number;
  copy_request_.shift_document_number = answer.shift_document_number;
  copy_request_.is_original = false;
  if (answer.ticket)
    ShowReceipt(*answer.ticket, true);
  else if (TfrmDocumentImage* viewer = Host().DocumentViewer())
    viewer->ShowDocument();  // with what it showed before
}

void TTicketPage::ForgetService() {
  copy_request_ = TSimpleReprintRequest{};
  btnPrintCopy_->setVisible(false);
}

}  // namespace fiscora
