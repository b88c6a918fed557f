// The ticket page closing its ticket: the request sent and dumped, the receipt
// drawn, the copy, every failure; and the page's accessibility, the register
// shown elsewhere and the scanner.

#include <ZXing/ReadBarcode.h>

#include <QCheckBox>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <regex>

#include "api/service.h"
#include "model/json_mapping.h"
#include "model/json_text.h"
#include "scanner/frm_barcode_scanner.h"
#include "support/accessibility.h"
#include "support/code_pictures.h"
#include "support/sim_test_client.h"
#include "ticket_page_fixture.h"

namespace fiscora::ticket_test {
namespace {

// The scripted service answers /TradeOperation with the fixture's sale answer and records each
// request body with its path.
TEST_F(TicketPageTest, ClosingSendsTheTicketAsComposedNowAndShowsTheReceipt) {
  service.Answer("/TradeOperation", 200, SaleAnswer());
  Type("edTicketPin", "1111");
  Type("edTicketKkmOfdId", "100101");
  AddItem(0, "Pepsi 1 л", "450", "2");
  Type("edDiscount", "50");
  Type("edCash", "1000");
  // 900 − 50 = 850 with the default whole-ticket discount.
  EXPECT_EQ(Text("lblSumToPay"), "850.00");
  // Changed after the last recomputation: the ticket still goes out consistent.
  Find<QComboBox>("cbDiscount")->setCurrentIndex(0);
  // With this taxation choice the request carries one tax, included in the price: 900 × 12 / 112 ≈
  // 96.43.
  Find<QComboBox>("cbTaxationType")->setCurrentIndex(2);

  // RunCall clicks the button and waits up to 15 seconds for the wait overlay to hide. It fails if
  // no call was started.
  ASSERT_TRUE(RunCall("btnCompleteTIcket"));
  EXPECT_TRUE(host.messages.empty()) << host.messages[0];
  const auto bodies = service.Bodies();
  ASSERT_EQ(bodies.size(), 1u);
  const auto sent = json::FromText<TSimpleTicketRequest>(bodies[0].second);
  EXPECT_EQ(sent.kkm_ofd_id, 100101u);
  EXPECT_EQ(sent.pin, "1111");
  // The request is built after recomputing with the combos as they are now. The discount at index
  // 0 takes off nothing, so the total is 900, and the sum-to-pay label is updated to 900.00 as
  // well.
  EXPECT_EQ(sent.amounts.total, 900);
  EXPECT_EQ(sent.amounts.discount.sum, 0);
  ASSERT_EQ(sent.taxes.size(), 1u);
  EXPECT_DOUBLE_EQ(sent.taxes[0].sum, 900.0 * 12 / 112);
  ASSERT_EQ(sent.payments.size(), 1u);
  EXPECT_EQ(sent.payments[0].sum, 1000);
  EXPECT_EQ(Text("lblSumToPay"), "900.00");

  // Both dumps, in the page's folder.
  const std::string request_dump = ReadFile(folder / "FCG_ticket_request.json");
  // The dump holds what was sent; only its date-time is written in UTC.
  Json dumped = json::parse(request_dump);
  Json posted = json::parse(bodies[0].second);
  EXPECT_TRUE(std::regex_search(request_dump, std::regex(R"("date_time":"[-0-9T:.]{23}Z")")));
  dumped.erase("date_time");
  posted.erase("date_time");
  EXPECT_EQ(dumped, posted);
  // The dump is written with CRLF line ends and two-space indenting, and no space after the colon.
  EXPECT_NE(request_dump.find("\r\n  \"pin\":\"1111\",\r\n"), std::string::npos);
  const std::string response_dump = ReadFile(folder / "FCG_ticket_response.json");
  EXPECT_EQ(json::parse(response_dump), json::parse(SaleAnswer()));

  // The change is the service's; the receipt is in the viewer; the copy is offered.
  EXPECT_EQ(Text("lblChangeSum"), "100.25");
  EXPECT_TRUE(viewer.isVisible());
  ASSERT_FALSE(viewer.Bitmap().isNull());
  EXPECT_EQ(viewer.Bitmap().width(), 380);
  const QImage gray = viewer.Bitmap().convertToFormat(QImage::Format_Grayscale8);
  // The receipt's QR code is read back from the drawn bitmap in grayscale. It must carry the
  // printed_ticket text of the answer.
  const ZXing::Result qr = ZXing::ReadBarcode(ZXing::ImageView(
      gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum, gray.bytesPerLine()));
  EXPECT_EQ(qr.text(), "http://consumer.oofd.kz/?i=100500&f=600");
  // A screen reader reads the receipt from the viewer, the change with it.
  const QString read = testing::AccessibleText(viewer.ImageWidget());
  EXPECT_TRUE(read.startsWith(QStringLiteral("ТОО"))) << read.left(80).toStdString();
  // The accessible text is the receipt line by line. It begins with the organisation title and
  // includes the change and the QR text.
  EXPECT_TRUE(read.contains(QStringLiteral("\nСдача 100.25 ₸\n"))) << read.toStdString();
  EXPECT_TRUE(read.contains(QStringLiteral("QR-код: http://consumer.oofd.kz/?i=100500&f=600")));
  EXPECT_TRUE(Find<QPushButton>("btnPrintCopy")->isVisibleTo(page.get()));
  // The copy request combines the register id and pin that were sent with the shift numbers of the
  // answer. It is marked as not original.
  EXPECT_EQ(json::ToText(page->CopyRequest()),
            R"({"kkm_ofd_id":100101,"pin":"1111","is_printable":true,"image_width":0,)"
            R"("fr_shift_number":3,"shift_document_number":7,"is_original":false})");
  // Nothing of the ticket is cleared: it can be sent again.
  EXPECT_EQ(page->lbItems()->count(), 1);
}

// The answer carries texts that look like a time and a date-time. The response dump must keep them
// as the exact strings that came, not reformatted.
TEST_F(TicketPageTest, TheResponseDumpHoldsEveryTextOfTheAnswerAsItCame) {
  const std::string answer =
      SaleAnswer(R"("operator":{"code":1,"name":"12:30:00"},)"
                 R"("extension_options":{"customer_iin_or_bin":"2026-12-31T23:00:00Z"},)");
  service.Answer("/TradeOperation", 200, answer);
  Type("edTicketPin", "1111");
  Type("edTicketKkmOfdId", "100101");
  AddItem(0, "Pepsi 1 л", "450", "2");
  ASSERT_TRUE(RunCall("btnCompleteTIcket"));
  EXPECT_TRUE(host.messages.empty()) << host.messages[0];
  const std::string dump = ReadFile(folder / "FCG_ticket_response.json");
  EXPECT_NE(dump.find(R"("name":"12:30:00")"), std::string::npos) << dump;
  EXPECT_NE(dump.find(R"("customer_iin_or_bin":"2026-12-31T23:00:00Z")"), std::string::npos);
  // DateTexts::Keep parses such strings as plain text on both sides, so the comparison also
  // catches a date written back in another form.
  EXPECT_EQ(json::parse(dump, json::DateTexts::Keep), json::parse(answer, json::DateTexts::Keep));
}

// Each text resembles a date or time to a JSON reader. It must reach the request body and the
// request dump unchanged, in the position's name, excise stamp, barcode and discount name.
TEST_F(TicketPageTest, WhatIsTypedIntoAPositionGoesOutAsTyped) {
  service.Answer("/TradeOperation", 200, SaleAnswer());
  Type("edTicketPin", "1111");
  Type("edTicketKkmOfdId", "100101");
  // Texts that look like dates or times to a reader of JSON.
  for (const char* typed : {"12:30:00", "2026-12-31T23:00:00Z", "2024-08-01", "12:30:00.5+05:00",
                            "2024-08-01T12:00:00"}) {
    SCOPED_TRACE(typed);
    // Clearing keeps the pin and register id typed above, so each case can be sent.
    Click("btnClearTicket");
    // The excise stamp and barcode are typed before the good is added, so the good is sent with
    // them.
    Type("edExciseStamp", typed);
    Type("ed_barcode", typed);
    AddItem(0, typed, "450", "2");
    AddItem(1, typed, "10", "1");
    ASSERT_EQ(page->lbItems()->count(), 2);
    EXPECT_EQ(page->lbItems()
                  ->itemWidget(page->lbItems()->item(0))
                  ->findChild<QLabel*>("ItemRowText")
                  ->text(),
              typed);
    // The count before the call proves that each case sends exactly one more request.
    const size_t before = service.Bodies().size();
    ASSERT_TRUE(RunCall("btnCompleteTIcket"));
    ASSERT_EQ(service.Bodies().size(), before + 1);
    const std::string body = service.Bodies().back().second;
    const std::string dump = ReadFile(folder / "FCG_ticket_request.json");
    for (const char* key : {"name", "excise_stamp", "barcode"}) {
      // The pair is built with no spaces, matching the compact request body and the dump's own
      // key-value form.
      const std::string pair = std::string("\"") + key + "\":\"" + typed + "\"";
      EXPECT_NE(body.find(pair), std::string::npos) << key << " in " << body;
      EXPECT_NE(dump.find(pair), std::string::npos) << key << " in " << dump;
    }
    EXPECT_NE(body.find(std::string(R"("discount":{"name":")") + typed + "\""), std::string::npos)
        << body;
  }
}

TEST_F(TicketPageTest, TheCopyOfTheLastTicketIsDrawnAgainWithTheCopyMark) {
  service.Answer("/TradeOperation", 200, SaleAnswer());
  EXPECT_FALSE(Find<QPushButton>("btnPrintCopy")->isVisibleTo(page.get()));
  // Before any ticket is closed there are no copy numbers. The click sends nothing and shows no
  // overlay.
  page->btnPrintCopyClick();  // no ticket closed yet: nothing is sent
  EXPECT_FALSE(host.wait_shown);

  Type("edTicketPin", "1111");
  Type("edTicketKkmOfdId", "100101");
  AddItem(0, "Pepsi 1 л", "450", "2");
  ASSERT_TRUE(RunCall("btnCompleteTIcket"));
  const int original_height = viewer.Bitmap().height();
  // The viewer is scrolled down so the copy can be seen to reset it to the top.
  viewer.ScrollBox()->verticalScrollBar()->setValue(500);  // read down to its end
  ASSERT_GT(viewer.ScrollBox()->verticalScrollBar()->value(), 0);
  Retype("edTicketKkmOfdId", "200");  // the copy is of the ticket closed, not of the field
  viewer.hide();

  // As the service answers a copy: the ticket response, the document also under "ticket".
  Json copy = json::parse(SaleAnswer());
  copy["response_data"]["ticket"] = copy["response_data"]["body"];
  copy["response_data"]["ticket"]["amounts"]["change"] = Json{{"bills", 5}, {"coins", 0}};
  copy["response_data"]["body"]["amounts"]["change"] = Json{{"bills", 5}, {"coins", 0}};
  service.Answer("/GetDocument", 200, json::write(copy));
  ASSERT_TRUE(RunCall("btnPrintCopy"));
  EXPECT_TRUE(host.messages.empty());
  const auto bodies = service.Bodies();
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[1].first, "/GetDocument");
  // The copy request carries 100101 from the closed ticket, not the 200 now in the field.
  EXPECT_EQ(bodies[1].second,
            R"({"kkm_ofd_id":100101,"pin":"1111","is_printable":true,"image_width":0,)"
            R"("fr_shift_number":3,"shift_document_number":7,"is_original":false})");
  EXPECT_EQ(Text("lblChangeSum"), "5.00");
  EXPECT_TRUE(viewer.isVisible());
  EXPECT_GT(viewer.Bitmap().height(), original_height);            // the row of the copy mark
  EXPECT_EQ(viewer.ScrollBox()->verticalScrollBar()->value(), 0);  // shown from its top
  // The response dump now holds the copy's answer in place of the sale's.
  EXPECT_EQ(json::parse(ReadFile(folder / "FCG_ticket_response.json")), copy);

  // An answer that holds only the document's numbers shows what the viewer had.
  const QImage shown = viewer.Bitmap();
  viewer.hide();
  // This answer has document numbers and a change but nothing to draw. The viewer shows its
  // previous image again, the copy request takes shift document number 8, and the change becomes 1
  // bill, shown as 1.00.
  service.Answer("/GetDocument", 200,
                 R"({"response_code":0,"response_data":{"ticket":{"fr_shift_number":3,)"
                 R"("shift_document_number":8,"amounts":{"change":{"bills":1}}}}})");
  ASSERT_TRUE(RunCall("btnPrintCopy"));
  EXPECT_TRUE(viewer.isVisible());
  EXPECT_EQ(viewer.Bitmap(), shown);
  EXPECT_EQ(page->CopyRequest().shift_document_number, 8);
  EXPECT_EQ(Text("lblChangeSum"), "1.00");

  // Another service is set: the ticket was the one before's, so its copy is no
  // longer offered and its numbers are never sent.
  page->ForgetService();
  EXPECT_FALSE(Find<QPushButton>("btnPrintCopy")->isVisibleTo(page.get()));
  page->btnPrintCopyClick();
  EXPECT_FALSE(host.wait_shown);
  EXPECT_EQ(service.Bodies().size(), 3u);
}

TEST_F(TicketPageTest, AReceiptTooLargeToDrawIsRefusedAndTheViewerKeepsItsDocument) {
  service.Answer("/TradeOperation", 200, SaleAnswer());
  Type("edTicketPin", "1111");
  Type("edTicketKkmOfdId", "100101");
  AddItem(0, "Pepsi 1 л", "450", "2");
  ASSERT_TRUE(RunCall("btnCompleteTIcket"));
  const QImage shown = viewer.Bitmap();
  ASSERT_FALSE(shown.isNull());
  viewer.hide();

  // Four thousand lines: far taller than a document may be.
  Json answer = json::parse(SaleAnswer());
  Json& items = answer["response_data"]["body"]["itemsList"];
  const Json line = items[0];
  for (int i = 0; i < 4000; ++i) items.push_back(line);
  service.Answer("/TradeOperation", 200, json::write(answer));
  ASSERT_TRUE(RunCall("btnCompleteTIcket"));
  ASSERT_EQ(host.messages.size(), 1u);
  // rfind(text, 0) == 0 checks that the message starts with the refusal text.
  EXPECT_EQ(host.messages[0].rfind("Документ слишком велик для показа", 0), 0u) << host.messages[0];
  EXPECT_FALSE(viewer.isVisible());
  // The viewer stays hidden and keeps the earlier image. The change is still set from the answer,
  // because the sale itself succeeded.
  EXPECT_EQ(viewer.Bitmap(), shown);
  EXPECT_EQ(Text("lblChangeSum"), "100.25");  // the ticket itself was closed
}

TEST_F(TicketPageTest, EveryFailureOfClosingEndsWithTheOverlayHiddenAMessageAndThePageUnchanged) {
  // Headers promise 400 bytes but only a fragment of JSON follows, so the body never arrives
  // whole.
  testing::TRawServer reset_mid_body(
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 400\r\n\r\n"
      R"({"response_code":0,"response_data":{"body":)");
  // Nothing listens on this port, so the connection fails with status 0.
  const int nobody = testing::UnusedPort();
  struct Case {
    const char* label;
    int port;
    int status;
    std::string body;
    std::string message;  // the message, or its start when `prefix`
    bool prefix;
  };
  const Case cases[] = {
      {"status 0", nobody, 0, "", "Ошибка соединения.", false},
      {"403 with a reason", service.port(), 403,
       R"({"response_code":5,"response_data":"invalid_access_code"})", "invalid_access_code",
       false},
      {"500", service.port(), 500, R"({"response_code":19,"response_data":"db_error"})", "db_error",
       false},
      // Sent, but nothing readable came back: the ticket may have been made.
      {"reset mid-body", reset_mid_body.port, 0, "", std::string(kTicketUnknownText) + "\r\n",
       true},
      {"a body that is not JSON", service.port(), 200, "<html>Bad gateway</html>",
       std::string(kTicketUnknownText) + "\r\n[200] OK\r\n", true},
      {"200 with a refusal code", service.port(), 200,
       R"({"response_code":58,"response_data":"not_enough_cash"})",
       "Код ответа: 58\r\nТекст ответа: not_enough_cash", false},
      {"200 without a ticket", service.port(), 200,
       R"({"response_code":0,"response_data":{"report_type":1,"body":{"shift_number":3}}})",
       "Ошибка: ответ сервиса не содержит чека\r\nКод ответа: 0\r\n", true},
  };
  Type("edTicketPin", "1111");
  Type("edTicketKkmOfdId", "100101");
  AddItem(0, "Pepsi 1 л", "450", "2");
  Type("edCash", "1000");
  // The draft's request and the sum to pay are recorded before any failure. Each failing case must
  // leave them identical.
  const std::string sent = json::ToText(page->Draft().Request({}, {}));
  const QString to_pay = Text("lblSumToPay");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    host.messages.clear();
    PointAt(c.port);
    // Only cases on the scripted service get a scripted answer. The raw server and the empty port
    // behave on their own.
    if (c.port == service.port()) service.Answer("/TradeOperation", c.status, c.body);
    ASSERT_TRUE(RunCall("btnCompleteTIcket"));
    EXPECT_FALSE(host.wait_shown);
    ASSERT_EQ(host.messages.size(), 1u);
    if (c.prefix)
      EXPECT_EQ(host.messages[0].rfind(c.message, 0), 0u) << host.messages[0];
    else
      EXPECT_EQ(host.messages[0], c.message);
    EXPECT_EQ(json::ToText(page->Draft().Request({}, {})), sent);
    EXPECT_EQ(Text("lblSumToPay"), to_pay);
    // No sale succeeds in this test, so the change stays empty, no copy is offered, the copy
    // request has register id 0, and the viewer is hidden with no image.
    EXPECT_EQ(Text("lblChangeSum"), "");
    EXPECT_FALSE(Find<QPushButton>("btnPrintCopy")->isVisibleTo(page.get()));
    EXPECT_EQ(page->CopyRequest().kkm_ofd_id, 0u);
    EXPECT_FALSE(viewer.isVisible());
    EXPECT_TRUE(viewer.Bitmap().isNull());
  }
  // Only answers with status 200 and a JSON body are kept in the response dump.
  EXPECT_EQ(json::parse(ReadFile(folder / "FCG_ticket_response.json")), json::parse(cases[6].body));
}

TEST_F(TicketPageTest, ARequestDumpThatCannotBeWrittenIsReportedAndTheSaleGoesOn) {
  service.Answer("/TradeOperation", 200, SaleAnswer());
  // The dump folder does not exist, so both dump writes fail. The request is still sent and the
  // sale completes.
  page->SetDumpFolder((folder / "no such folder").string());
  Type("edTicketPin", "1111");
  Type("edTicketKkmOfdId", "100101");
  AddItem(0, "Pepsi 1 л", "450", "2");
  ASSERT_TRUE(RunCall("btnCompleteTIcket"));
  ASSERT_EQ(host.messages.size(), 2u);  // the request dump, then the response dump
  const std::string where = (folder / "no such folder" / "FCG_ticket_request.json").string();
  // The first message starts with the request dump's full path followed by CRLF. The second names
  // the response dump.
  EXPECT_EQ(host.messages[0].rfind("Не удалось записать файл " + where + "\r\n", 0), 0u)
      << host.messages[0];
  EXPECT_NE(host.messages[1].find("FCG_ticket_response.json"), std::string::npos);
  EXPECT_EQ(service.Bodies().size(), 1u);
  EXPECT_FALSE(host.wait_shown);
  EXPECT_EQ(Text("lblChangeSum"), "100.25");
  EXPECT_TRUE(viewer.isVisible());
}

TEST_F(TicketPageTest, ASaleAgainstTheStandInServiceComesBackAsAReceipt) {
  // The sim fixture runs its own service on its own port, and the page is pointed there instead of
  // the scripted one.
  sim::test::SimFixture sim;
  ASSERT_TRUE(sim.started()) << sim.error();
  PointAt(sim.port());
  Type("edTicketPin", "1111");
  Type("edTicketKkmOfdId", "100101");
  AddItem(0, "Pepsi 1 л", "450", "2");
  AddItem(0, "Батон, шт", "180", "1.5");
  AddItem(1, "Скидка постоянного покупателя", "50", "1");
  AddItem(2, "Упаковка", "20", "1");
  Type("edDiscount", "10");
  Type("edCard", "500");
  Type("edCash", "1000");
  // 450 × 2 + 180 × 1.5 = 1170; minus the 50 discount and plus the 20 markup gives 1140; minus the
  // 10 off the whole ticket gives 1130.
  EXPECT_EQ(Text("lblSumToPay"), "1130.00");

  ASSERT_TRUE(RunCall("btnCompleteTIcket"));
  ASSERT_TRUE(host.messages.empty()) << host.messages[0];
  EXPECT_EQ(Text("lblChangeSum"), "370.00");  // 500 by card, 630 of the 1000 in cash
  const Json answer = json::parse(ReadFile(folder / "FCG_ticket_response.json"));
  const Json& ticket = answer["response_data"]["body"];
  EXPECT_EQ(sim::test::MoneyOf(ticket["amounts"]["total"]), 1130);
  ASSERT_FALSE(viewer.Bitmap().isNull());
  const QImage gray = viewer.Bitmap().convertToFormat(QImage::Format_Grayscale8);
  const ZXing::Result qr = ZXing::ReadBarcode(ZXing::ImageView(
      gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum, gray.bytesPerLine()));
  ASSERT_TRUE(qr.isValid());
  // The QR code on the drawn receipt must carry the printed_ticket text of the service's own
  // answer.
  EXPECT_EQ(qr.text(), ticket["printed_ticket"].get<std::string>());

  viewer.hide();
  // The copy comes from the same service, and its change still reads 370.00.
  ASSERT_TRUE(RunCall("btnPrintCopy"));
  ASSERT_TRUE(host.messages.empty()) << host.messages[0];
  EXPECT_TRUE(viewer.isVisible());
  EXPECT_EQ(Text("lblChangeSum"), "370.00");
}

TEST_F(TicketPageTest, EveryControlHasAnAccessibleName) {
  AddItem(0, "Pepsi 1 л", "450", "1");
  // A position is added first so its row's delete button is among the controls checked for a name.
  const QStringList unnamed = testing::UnnamedControls(page.get());
  EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
  EXPECT_EQ(Edit("edPrice")->accessibleName(), "Цена:");
  EXPECT_EQ(Find<QCheckBox>("cbCash")->accessibleName(), "Наличными:");
  EXPECT_EQ(Find<QToolButton>("btnScanBarcode")->accessibleName(), "Сканировать код маркировки");
}

TEST_F(TicketPageTest, AShownRegisterFillsItsRegisterId) {
  // RegisterShown puts the given id into the register id field.
  page->RegisterShown("42");
  EXPECT_EQ(page->edTicketKkmOfdId()->text(), "42");
}

TEST_F(TicketPageTest, TheScanButtonOpensOneScannerWhoseCodeFillsTheMarkingCode) {
  // The factory supplies TNoCamera, so the scanner opens without a camera device. The scanner
  // window exists only after the first click.
  page->SetScannerServices([] {
    TScannerServices services;
    services.Camera = std::make_unique<TNoCamera>();
    return services;
  });
  EXPECT_EQ(page->frmBarcodeScanner(), nullptr);
  Click("btnScanBarcode");
  TfrmBarcodeScanner* scanner = page->frmBarcodeScanner();
  ASSERT_NE(scanner, nullptr);
  EXPECT_TRUE(scanner->isVisible());
  EXPECT_TRUE(scanner->isWindow());

  // An EAN-13 code on a picture, read like a scan.
  const testing::TGrayPicture code =
      testing::DrawCode(ZXing::BarcodeFormat::EAN13, "460043993125", 3);
  const QImage picture(code.Pixels.data(), code.Width, code.Height, code.Width,
                       QImage::Format_Grayscale8);
  const QString file = QString::fromStdString((folder / "code.png").string());
  ASSERT_TRUE(picture.save(file));
  QSignalSpy done(scanner, &TfrmBarcodeScanner::ScanDone);
  scanner->DecodeImageFile(file);
  // The wait covers both a ScanDone emitted during DecodeImageFile and one that arrives later, up
  // to 10 seconds.
  ASSERT_TRUE(done.count() > 0 || done.wait(10000));
  EXPECT_EQ(page->edExciseStamp()->text(), "4600439931256");
  // A successful scan puts the code into the marking code field and hides the scanner.
  EXPECT_FALSE(scanner->isVisible());

  Click("btnScanBarcode");  // the same window again
  EXPECT_EQ(page->frmBarcodeScanner(), scanner);
  EXPECT_TRUE(scanner->isVisible());
}

}  // namespace
}  // namespace fiscora::ticket_test
