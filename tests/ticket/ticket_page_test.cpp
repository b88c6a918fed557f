#include "ticket/ticket_page.h"

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>

#include "model/json_mapping.h"
#include "model/json_text.h"
#include "scanner/frm_barcode_scanner.h"
#include "support/accessibility.h"
#include "support/code_pictures.h"
#include "support/loopback.h"
#include "support/page_host.h"
#include "support/sim_test_client.h"
#include "support/test_folder.h"
#include "viewer/frm_document_image.h"
#include "widgets/appearance.h"
#include "widgets/digits_edit.h"

inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace fiscora {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A stand-in cash core on loopback: answers "/TradeOperation" and "/GetDocument"
// as told and keeps the bodies it was sent.
class TTicketService {
 public:
  TTicketService() {
    for (const char* path : {"/TradeOperation", "/GetDocument"}) {
      loopback_.server.Post(path,
                            [this, path](const httplib::Request& req, httplib::Response& res) {
                              std::lock_guard lock(mutex_);
                              bodies_.push_back({path, req.body});
                              const auto& [status, body, type] = answers_[path];
                              res.status = status;
                              res.set_content(body, type);
                            });
    }
    EXPECT_TRUE(loopback_.Start());
  }
  void Answer(const std::string& path, int status, std::string body,
              std::string type = "application/json") {
    std::lock_guard lock(mutex_);
    answers_[path] = {status, std::move(body), std::move(type)};
  }
  std::vector<std::pair<std::string, std::string>> Bodies() {
    std::lock_guard lock(mutex_);
    return bodies_;
  }
  int port() const { return loopback_.port; }

 private:
  testing::TLoopbackServer<httplib::Server> loopback_;
  std::mutex mutex_;
  std::map<std::string, std::tuple<int, std::string, std::string>> answers_;
  std::vector<std::pair<std::string, std::string>> bodies_;
};

// The answer to a closed sale as the service gives it.
std::string SaleAnswer(const char* extra_body = "") {
  return std::string(
             R"({"response_code":0,"response_data":{"fiscal_id":"100500","qr_code":"",)"
             R"("fr_shift_number":3,"shift_document_number":7,)"
             R"("reg_info":{"org":{"title":"ТОО \"Аружан Маркет\"","inn":"123456789012"},)"
             R"("pos":{"address":"Алматы"},"kkm":{"serial_number":"KTC0012","fns_kkm_id":"600"}},)"
             R"("body":{"operation":2,"fr_shift_number":3,"shift_document_number":7,)"
             R"("printed_document_number_old":"100500",)"
             R"("printed_ticket":"http://consumer.oofd.kz/?i=100500&f=600",)") +
         extra_body +
         R"("amounts":{"total":{"bills":900},"taken":{"bills":1000},"change":{"bills":100,"coins":25}},)"
         R"("itemsList":[{"type":1,"commodity":{"name":"Pepsi 1 л","quantity":2000,)"
         R"("price":{"bills":450},"sum":{"bills":900}}}],"paymentsList":[{"type":0,"sum":{"bills":1000}}]}}})";
}

class TicketPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::ApplyAppearance(*qApp);
    host.viewer = &viewer;
    folder = test::FreshTestFolder("fiscora_ticket_page");
    page = std::make_unique<TTicketPage>(host);
    page->SetDumpFolder(folder.string());
    page->SetConfirmation([this](const std::string& text, std::function<void(bool)> answered) {
      questions.push_back(text);
      answered(answer_yes);
    });
    page->resize(330, 600);
    page->ClearTicket();
  }
  void TearDown() override {
    page.reset();
    viewer.hide();
    std::filesystem::remove_all(folder);
  }

  template <class W = QWidget>
  W* Find(const char* name) {
    W* w = page->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }
  QString Text(const char* name) { return Find<QLabel>(name)->text(); }
  // Types as a user does: the edit's filter and its change tracking apply.
  void Type(const char* name, const QString& text) {
    QLineEdit* edit = Edit(name);
    edit->setFocus();
    edit->end(false);
    for (const QChar c : text) {
      if (c.unicode() < 0x80) {
        QTest::keyClick(edit, char(c.unicode()));
      } else {  // a key the test library cannot name: the text it types
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
      }
    }
  }
  void Retype(const char* name, const QString& text) {
    Edit(name)->selectAll();
    QTest::keyClick(Edit(name), Qt::Key_Delete);
    Type(name, text);
  }
  void Click(const char* name) { QTest::mouseClick(Find<QAbstractButton>(name), Qt::LeftButton); }

  // Adds a position as a user does: its type, name, price and quantity, then the button.
  void AddItem(int type, const QString& name, const QString& price, const QString& quantity) {
    Find<QComboBox>("cbItemType")->setCurrentIndex(type);
    Retype("edItemName", name);
    Retype("edPrice", price);
    Retype("edQuantity", quantity);
    Click("btnAddItem");
  }
  void PointAt(int port) { host.settings.port = std::to_string(port); }
  // Runs a button that calls the service and waits for its completion to end.
  bool RunCall(const char* button) {
    Click(button);
    if (!host.wait_shown) return false;  // no call was started
    return QTest::qWaitFor([&] { return !host.wait_shown; }, 15000);
  }

  testing::TRecordingPageHost host;
  TfrmDocumentImage viewer;
  std::filesystem::path folder;
  std::unique_ptr<TTicketPage> page;
  std::vector<std::string> questions;
  bool answer_yes = true;
};

TEST_F(TicketPageTest, AmountsAreCorrectedWhileTypedAndTheSumFollows) {
  Type("edPrice", "12,5");
  EXPECT_EQ(Edit("edPrice")->text(), "12.5");
  Type("edPrice", ".");  // a second point goes at once
  EXPECT_EQ(Edit("edPrice")->text(), "12.5");
  Type("edPrice", "x-");  // not an amount character
  EXPECT_EQ(Edit("edPrice")->text(), "12.5");
  Type("edQuantity", "2");
  EXPECT_EQ(Edit("edSum")->text(), "25");
  EXPECT_TRUE(Edit("edSum")->isReadOnly());

  Retype("edPrice", ".5");  // half a tenge, never five
  EXPECT_EQ(Edit("edPrice")->text(), "0.5");
  EXPECT_EQ(Edit("edSum")->text(), "1");
  Retype("edPrice", "3.333");
  Retype("edQuantity", "3");
  EXPECT_EQ(Edit("edSum")->text(), "10");
  Retype("edPrice", "0.125");
  Retype("edQuantity", "1");
  EXPECT_EQ(Edit("edSum")->text(), "0.13");
  Edit("edQuantity")->selectAll();
  QTest::keyClick(Edit("edQuantity"), Qt::Key_Delete);
  EXPECT_EQ(Edit("edSum")->text(), "");

  Type("edClientID", "8704123001234567");  // digits only, at most 12
  EXPECT_EQ(Edit("edClientID")->text(), "870412300123");
  Type("edTicketPin", "12ab");
  EXPECT_EQ(Edit("edTicketPin")->text(), "12");
}

TEST_F(TicketPageTest, PaymentBoxesFollowTheirAmountsAndClearingKeepsThem) {
  auto* card = Find<QCheckBox>("cbCard");
  Type("edCard", "480,5");
  EXPECT_TRUE(card->isChecked());
  EXPECT_EQ(Edit("edCard")->text(), "480.5");
  card->setChecked(false);
  EXPECT_EQ(Edit("edCard")->text(), "");
  Type("edCard", "1");
  EXPECT_TRUE(card->isChecked());
  Edit("edCard")->selectAll();
  QTest::keyClick(Edit("edCard"), Qt::Key_Delete);
  EXPECT_FALSE(card->isChecked());

  Type("edClientID", "870412300123");
  EXPECT_TRUE(Find<QCheckBox>("cbClientID")->isChecked());
  Type("edCash", "1000");
  Type("edTicketPin", "1111");
  Type("edTicketKkmOfdId", "100101");
  Type("edSectionCode", "2");
  Find<QComboBox>("cbTaxationType")->setCurrentIndex(2);
  AddItem(0, "Pepsi 1 л", "450", "2");
  ASSERT_EQ(page->lbItems()->count(), 1);

  Click("btnClearTicket");
  EXPECT_EQ(page->lbItems()->count(), 0);
  for (const char* name : {"edItemName", "edPrice", "edQuantity", "edSum", "edCash", "edClientID"})
    EXPECT_EQ(Edit(name)->text(), "") << name;
  EXPECT_EQ(Text("lblTotalSum"), "0.00");
  // What describes the ticket rather than its contents stays.
  EXPECT_EQ(Edit("edTicketPin")->text(), "1111");
  EXPECT_EQ(Edit("edTicketKkmOfdId")->text(), "100101");
  EXPECT_EQ(Edit("edSectionCode")->text(), "2");
  EXPECT_EQ(Find<QComboBox>("cbTaxationType")->currentIndex(), 2);
  EXPECT_TRUE(Find<QCheckBox>("cbCash")->isChecked());
  EXPECT_TRUE(Find<QCheckBox>("cbClientID")->isChecked());
}

TEST_F(TicketPageTest, ItemNamesAreSuggestedAndACommittedNameSetsTheQuantity) {
  QCompleter* completer = Edit("edItemName")->completer();
  ASSERT_NE(completer, nullptr);
  auto* names = qobject_cast<QStringListModel*>(completer->model());
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->stringList(),
            QStringList({"Pepsi 1 л", "Coca-Cola 1 л", "Батон, шт", "Молоко Петропавловское, л",
                         "Картофель, кг", "Хлеб формовой, шт"}));
  completer->setCompletionPrefix("петро");
  EXPECT_EQ(completer->currentCompletion(), "Молоко Петропавловское, л");

  Type("edPrice", "450");
  Type("edItemName", "Pepsi 1 л");
  QTest::keyClick(Edit("edItemName"), Qt::Key_Return);  // committed
  EXPECT_EQ(Edit("edQuantity")->text(), "1");
  EXPECT_EQ(Edit("edSum")->text(), "450");
  Retype("edQuantity", "3");
  page->edItemNameChange();
  EXPECT_EQ(Edit("edQuantity")->text(), "3");
}

TEST_F(TicketPageTest, PositionsAreAddedAsRowsWhoseTagIsThePosition) {
  Type("edSectionCode", "7");
  AddItem(0, "Молоко Петропавловское, л", "450.5", "2");
  AddItem(1, "Скидка", "25", "2");
  AddItem(2, "Упаковка", "10", "1");
  AddItem(0, "Молоко Петропавловское, л", "450.5", "2");  // the fields are kept for a repeat
  ASSERT_EQ(page->lbItems()->count(), 4);

  QWidget* first = page->lbItems()->itemWidget(page->lbItems()->item(0));
  EXPECT_EQ(first->findChild<QLabel*>("ItemRowText")->text(), "Молоко Петропавловское, л");
  EXPECT_EQ(first->findChild<QLabel*>("ItemRowDetail")->text(), "2 x 450.5");
  auto* remove = first->findChild<QPushButton*>("btnDeleteItem");
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->text(), "X");
  EXPECT_EQ(remove->size(), QSize(32, 32));
  EXPECT_EQ(remove->accessibleName(), "Удалить позицию");
  QWidget* discount = page->lbItems()->itemWidget(page->lbItems()->item(1));
  EXPECT_EQ(discount->findChild<QLabel*>("ItemRowDetail")->text(), "50");

  const std::vector<std::string> tags = page->ItemTags();
  const TSimpleItem goods = ItemOfTag(tags[0]);
  EXPECT_EQ(goods.commodity.section_code, "7");
  EXPECT_EQ(goods.commodity.sum, 901);
  EXPECT_EQ(ItemOfTag(tags[1]).discount.sum, 50);
  EXPECT_EQ(ItemOfTag(tags[2]).markup.sum, 10);
  EXPECT_EQ(Text("lblTotalSum"), "1802.00");
  EXPECT_EQ(Text("lblSumToPay"), "1762.00");
}

TEST_F(TicketPageTest, APositionWhoseNumberDoesNotConvertIsNotAdded) {
  AddItem(0, "Батон, шт", "180", "1");
  AddItem(0, "Хлеб формовой, шт", "", "1");
  EXPECT_EQ(page->lbItems()->count(), 1);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], "Позиция не добавлена.\r\nВ поле \"Цена\" должно быть число.");
  AddItem(1, "Скидка", "", "1");  // a discount takes its amount from "Сумма:"
  EXPECT_EQ(page->lbItems()->count(), 1);
  EXPECT_EQ(host.messages.back(), "Позиция не добавлена.\r\nВ поле \"Сумма\" должно быть число.");
  for (const std::string& tag : page->ItemTags()) EXPECT_FALSE(tag.empty());
  EXPECT_EQ(Text("lblSumToPay"), "180.00");
}

TEST_F(TicketPageTest, DeletingAPositionAsksFirstAndRemovesTheRowClicked) {
  AddItem(0, "Pepsi 1 л", "450", "1");
  AddItem(0, "Батон, шт", "180", "1");
  auto remove = [&](int row) {
    page->DeleteItemButtonClick(page->lbItems()
                                    ->itemWidget(page->lbItems()->item(row))
                                    ->findChild<QPushButton*>("btnDeleteItem"));
  };
  answer_yes = false;
  remove(1);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "Удалить позицию?\r\n\r\nБатон, шт");
  EXPECT_EQ(page->lbItems()->count(), 2);

  answer_yes = true;
  QTest::mouseClick(page->lbItems()
                        ->itemWidget(page->lbItems()->item(0))
                        ->findChild<QPushButton*>("btnDeleteItem"),
                    Qt::LeftButton);
  ASSERT_EQ(page->lbItems()->count(), 1);
  EXPECT_EQ(ItemOfTag(page->ItemTags()[0]).commodity.name, "Батон, шт");
  EXPECT_EQ(Text("lblSumToPay"), "180.00");
}

TEST_F(TicketPageTest, TotalsAreRecomputedByTheirTriggersOnly) {
  AddItem(0, "Pepsi 1 л", "1000", "1");
  Type("edDiscount", "100");  // "Скидка на весь чек:" is the default
  EXPECT_EQ(Text("lblSumToPay"), "900.00");
  Find<QComboBox>("cbDiscount")->setCurrentIndex(0);  // counts from the next recomputation
  EXPECT_EQ(Text("lblSumToPay"), "900.00");
  QTest::mouseClick(Find<QLabel>("lblSumToPayCaption"), Qt::LeftButton);
  EXPECT_EQ(Text("lblSumToPay"), "1000.00");
  Find<QComboBox>("cbMarkup")->setCurrentIndex(1);
  Type("edMarkup", ",5");
  EXPECT_EQ(Edit("edMarkup")->text(), "0.5");
  EXPECT_EQ(Text("lblSumToPay"), "1000.50");
  for (const char* caption : {"lblTotalSumCaption", "lbl_physical_label", "lbl_product_id",
                              "lbl_barcode", "lbl_measure_unit_code"}) {
    Find<QComboBox>("cbMarkup")->setCurrentIndex(0);
    QTest::mouseClick(Find<QLabel>(caption), Qt::LeftButton);
    EXPECT_EQ(Text("lblSumToPay"), "1000.00") << caption;
    Find<QComboBox>("cbMarkup")->setCurrentIndex(1);
    QTest::mouseClick(Find<QLabel>(caption), Qt::LeftButton);
    EXPECT_EQ(Text("lblSumToPay"), "1000.50") << caption;
  }
}

TEST_F(TicketPageTest, ClosingSendsTheTicketAsComposedNowAndShowsTheReceipt) {
  TTicketService service;
  service.Answer("/TradeOperation", 200, SaleAnswer());
  PointAt(service.port());
  Type("edTicketPin", "1111");
  Type("edTicketKkmOfdId", "100101");
  AddItem(0, "Pepsi 1 л", "450", "2");
  Type("edDiscount", "50");
  Type("edCash", "1000");
  EXPECT_EQ(Text("lblSumToPay"), "850.00");
  // Changed after the last recomputation: the ticket still goes out consistent.
  Find<QComboBox>("cbDiscount")->setCurrentIndex(0);
  Find<QComboBox>("cbTaxationType")->setCurrentIndex(2);

  ASSERT_TRUE(RunCall("btnCompleteTIcket"));
  EXPECT_TRUE(host.messages.empty()) << host.messages[0];
  const auto bodies = service.Bodies();
  ASSERT_EQ(bodies.size(), 1u);
  const auto sent = json::FromText<TSimpleTicketRequest>(bodies[0].second);
  EXPECT_EQ(sent.kkm_ofd_id, 100101u);
  EXPECT_EQ(sent.pin, "1111");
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
  EXPECT_NE(request_dump.find("\r\n  \"pin\":\"1111\",\r\n"), std::string::npos);
  const std::string response_dump = ReadFile(folder / "FCG_ticket_response.json");
  EXPECT_EQ(json::parse(response_dump), json::parse(SaleAnswer()));

  // The change is the service's; the receipt is in the viewer; the copy is offered.
  EXPECT_EQ(Text("lblChangeSum"), "100.25");
  EXPECT_TRUE(viewer.isVisible());
  ASSERT_FALSE(viewer.Bitmap().isNull());
  EXPECT_EQ(viewer.Bitmap().width(), 380);
  const QImage gray = viewer.Bitmap().convertToFormat(QImage::Format_Grayscale8);
  const ZXing::Result qr = ZXing::ReadBarcode(ZXing::ImageView(
      gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum, gray.bytesPerLine()));
  EXPECT_EQ(qr.text(), "http://consumer.oofd.kz/?i=100500&f=600");
  EXPECT_TRUE(Find<QPushButton>("btnPrintCopy")->isVisibleTo(page.get()));
  EXPECT_EQ(json::ToText(page->CopyRequest()),
            R"({"kkm_ofd_id":100101,"pin":"1111","is_printable":true,"image_width":0,)"
            R"("fr_shift_number":3,"shift_document_number":7,"is_original":false})");
  // Nothing of the ticket is cleared: it can be sent again.
  EXPECT_EQ(page->lbItems()->count(), 1);
}

TEST_F(TicketPageTest, TheCopyOfTheLastTicketIsDrawnAgainWithTheCopyMark) {
  TTicketService service;
  service.Answer("/TradeOperation", 200, SaleAnswer());
  PointAt(service.port());
  EXPECT_FALSE(Find<QPushButton>("btnPrintCopy")->isVisibleTo(page.get()));
  page->btnPrintCopyClick();  // no ticket closed yet: nothing is sent
  EXPECT_FALSE(host.wait_shown);

  Type("edTicketPin", "1111");
  Type("edTicketKkmOfdId", "100101");
  AddItem(0, "Pepsi 1 л", "450", "2");
  ASSERT_TRUE(RunCall("btnCompleteTIcket"));
  const int original_height = viewer.Bitmap().height();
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
  EXPECT_EQ(bodies[1].second,
            R"({"kkm_ofd_id":100101,"pin":"1111","is_printable":true,"image_width":0,)"
            R"("fr_shift_number":3,"shift_document_number":7,"is_original":false})");
  EXPECT_EQ(Text("lblChangeSum"), "5.00");
  EXPECT_TRUE(viewer.isVisible());
  EXPECT_GT(viewer.Bitmap().height(), original_height);            // the row of the copy mark
  EXPECT_EQ(viewer.ScrollBox()->verticalScrollBar()->value(), 0);  // shown from its top
  EXPECT_EQ(json::parse(ReadFile(folder / "FCG_ticket_response.json")), copy);

  // An answer that holds only the document's numbers shows what the viewer had.
  const QImage shown = viewer.Bitmap();
  viewer.hide();
  service.Answer("/GetDocument", 200,
                 R"({"response_code":0,"response_data":{"ticket":{"fr_shift_number":3,)"
                 R"("shift_document_number":8,"amounts":{"change":{"bills":1}}}}})");
  ASSERT_TRUE(RunCall("btnPrintCopy"));
  EXPECT_TRUE(viewer.isVisible());
  EXPECT_EQ(viewer.Bitmap(), shown);
  EXPECT_EQ(page->CopyRequest().shift_document_number, 8);
  EXPECT_EQ(Text("lblChangeSum"), "1.00");
}

TEST_F(TicketPageTest, AReceiptTooLargeToDrawIsRefusedAndTheViewerKeepsItsDocument) {
  TTicketService service;
  service.Answer("/TradeOperation", 200, SaleAnswer());
  PointAt(service.port());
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
  EXPECT_EQ(host.messages[0].rfind("Документ слишком велик для показа", 0), 0u) << host.messages[0];
  EXPECT_FALSE(viewer.isVisible());
  EXPECT_EQ(viewer.Bitmap(), shown);
  EXPECT_EQ(Text("lblChangeSum"), "100.25");  // the ticket itself was closed
}

TEST_F(TicketPageTest, EveryFailureOfClosingEndsWithTheOverlayHiddenAMessageAndThePageUnchanged) {
  TTicketService service;
  testing::TRawServer reset_mid_body(
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 400\r\n\r\n"
      R"({"response_code":0,"response_data":{"body":)");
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
      {"reset mid-body", reset_mid_body.port, 0, "", "Ошибка соединения.", false},
      {"a body that is not JSON", service.port(), 200, "<html>Bad gateway</html>",
       "Ошибка: ответ сервиса не является JSON\r\n[200] OK\r\n", true},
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
  const std::vector<std::string> tags = page->ItemTags();
  const QString to_pay = Text("lblSumToPay");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    host.messages.clear();
    PointAt(c.port);
    if (c.port == service.port()) service.Answer("/TradeOperation", c.status, c.body);
    ASSERT_TRUE(RunCall("btnCompleteTIcket"));
    EXPECT_FALSE(host.wait_shown);
    ASSERT_EQ(host.messages.size(), 1u);
    if (c.prefix)
      EXPECT_EQ(host.messages[0].rfind(c.message, 0), 0u) << host.messages[0];
    else
      EXPECT_EQ(host.messages[0], c.message);
    EXPECT_EQ(page->ItemTags(), tags);
    EXPECT_EQ(Text("lblSumToPay"), to_pay);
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
  TTicketService service;
  service.Answer("/TradeOperation", 200, SaleAnswer());
  PointAt(service.port());
  page->SetDumpFolder((folder / "no such folder").string());
  Type("edTicketPin", "1111");
  Type("edTicketKkmOfdId", "100101");
  AddItem(0, "Pepsi 1 л", "450", "2");
  ASSERT_TRUE(RunCall("btnCompleteTIcket"));
  ASSERT_EQ(host.messages.size(), 2u);  // the request dump, then the response dump
  const std::string where = (folder / "no such folder" / "FCG_ticket_request.json").string();
  EXPECT_EQ(host.messages[0].rfind("Не удалось записать файл " + where + "\r\n", 0), 0u)
      << host.messages[0];
  EXPECT_NE(host.messages[1].find("FCG_ticket_response.json"), std::string::npos);
  EXPECT_EQ(service.Bodies().size(), 1u);
  EXPECT_FALSE(host.wait_shown);
  EXPECT_EQ(Text("lblChangeSum"), "100.25");
  EXPECT_TRUE(viewer.isVisible());
}

TEST_F(TicketPageTest, ASaleAgainstTheStandInServiceComesBackAsAReceipt) {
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
  EXPECT_EQ(qr.text(), ticket["printed_ticket"].get<std::string>());

  viewer.hide();
  ASSERT_TRUE(RunCall("btnPrintCopy"));
  ASSERT_TRUE(host.messages.empty()) << host.messages[0];
  EXPECT_TRUE(viewer.isVisible());
  EXPECT_EQ(Text("lblChangeSum"), "370.00");
}

TEST_F(TicketPageTest, EveryControlHasAnAccessibleName) {
  AddItem(0, "Pepsi 1 л", "450", "1");
  const QStringList unnamed = testing::UnnamedControls(page.get());
  EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
  EXPECT_EQ(Edit("edPrice")->accessibleName(), "Цена:");
  EXPECT_EQ(Find<QCheckBox>("cbCash")->accessibleName(), "Наличными:");
  EXPECT_EQ(Find<QToolButton>("btnScanBarcode")->accessibleName(), "Сканировать код маркировки");
}

TEST_F(TicketPageTest, TheOnScreenKeyboardScrollsToTheBlockOfTheFocusedField) {
  page->resize(330, 300);
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get(), 5000));
  QScrollBar* bar = page->vsbTicket()->verticalScrollBar();
  QWidget* content = page->vsbTicket()->widget();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 600; }, 5000));

  page->ScrollForKeyboard(Edit("edPrice"));
  const int entry = Find<QGroupBox>("gbAddItem")->mapTo(content, QPoint(0, 0)).y();
  EXPECT_GT(entry, 0);
  EXPECT_EQ(bar->value(), std::min(entry, bar->maximum()));

  page->ScrollForKeyboard(Edit("edCash"));
  const int totals = Find<QLabel>("lblTotalSumCaption")->mapTo(content, QPoint(0, 0)).y();
  EXPECT_GT(totals, entry);
  EXPECT_EQ(bar->value(), std::min(totals, bar->maximum()));

  bar->setValue(10);
  page->ScrollForKeyboard(Edit("edMobile"));  // other fields move nothing
  EXPECT_EQ(bar->value(), 10);
  QLineEdit elsewhere;
  elsewhere.setObjectName("edPrice");  // a field of another window
  page->ScrollForKeyboard(&elsewhere);
  EXPECT_EQ(bar->value(), 10);
}

TEST_F(TicketPageTest, ThePageFitsThePhoneShapedWindowWithoutScrollingSideways) {
  AddItem(0, "Молоко Петропавловское, л", "450.5", "1000");  // a long row
  page->resize(330, 600);
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get(), 5000));
  QWidget* content = page->vsbTicket()->widget();
  EXPECT_LE(content->minimumSizeHint().width(), page->vsbTicket()->viewport()->width());
  EXPECT_EQ(content->width(), page->vsbTicket()->viewport()->width());
  for (QWidget* child : content->findChildren<QWidget*>()) {
    if (!child->isVisible()) continue;
    const QRect where(child->mapTo(content, QPoint(0, 0)), child->size());
    EXPECT_LE(where.right(), content->width()) << child->objectName().toStdString();
  }
}

TEST_F(TicketPageTest, TheWheelOverAComboScrollsThePageAndKeepsTheChoice) {
  page->resize(330, 300);
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get(), 5000));
  QScrollBar* bar = page->vsbTicket()->verticalScrollBar();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 600; }, 5000));
  auto* type = Find<QComboBox>("cbItemType");
  page->ScrollForKeyboard(Edit("edPrice"));  // the item entry in view
  const int before = bar->value();
  const auto wheel_down = [&] {
    const QPoint at = type->rect().center();
    QWheelEvent wheel(at, type->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(type, &wheel);
  };
  wheel_down();
  EXPECT_EQ(type->currentIndex(), 0);
  EXPECT_GT(bar->value(), before);
  type->setFocus();  // chosen on purpose: the wheel changes it
  ASSERT_TRUE(QTest::qWaitFor([&] { return type->hasFocus(); }, 5000));
  wheel_down();
  EXPECT_EQ(type->currentIndex(), 1);
}

TEST_F(TicketPageTest, AShownRegisterFillsItsRegisterId) {
  page->RegisterShown("42");
  EXPECT_EQ(page->edTicketKkmOfdId()->text(), "42");
}

TEST_F(TicketPageTest, TheScanButtonOpensOneScannerWhoseCodeFillsTheMarkingCode) {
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
  ASSERT_TRUE(done.count() > 0 || done.wait(10000));
  EXPECT_EQ(page->edExciseStamp()->text(), "4600439931256");
  EXPECT_FALSE(scanner->isVisible());

  Click("btnScanBarcode");  // the same window again
  EXPECT_EQ(page->frmBarcodeScanner(), scanner);
  EXPECT_TRUE(scanner->isVisible());
}

}  // namespace
}  // namespace fiscora
