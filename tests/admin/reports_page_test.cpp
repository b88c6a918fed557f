#include "admin/reports_page.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>
#include <memory>

#include "admin/reports_rules.h"
#include "api/service.h"
#include "lang/translate.h"
#include "model/json_mapping.h"
#include "model/json_text.h"
#include "page_fixture.h"
#include "render/report_image.h"
#include "support/accessibility.h"
#include "support/loopback.h"
#include "support/same_record.h"
#include "viewer/frm_document_image.h"
#include "widgets/digits_edit.h"
#include "widgets/ui_text.h"

namespace fiscora::testing {
namespace {

using proto::common::MoneyValue;
using proto::report::TMoneyPlacementEnum;
using proto::report::TReportTypeEnum;

// Expected as the whole message whenever an answer's data holds no report; the rules tests expect
// the same text straight from ReadReportAnswer.
const std::string kNotAReport = "Ошибка: ответ сервиса не содержит отчёта";

// A report answer of `type` with a register header and one section.
std::string ReportAnswer(int type) {
  // The type is spliced in as a bare JSON number, so ReportAnswer(2) yields "report_type":2.
  // Header and body are fixed, so only the type changes between cases.
  return R"({"response_code":0,"response_data":{"report_type":)" + std::to_string(type) +
         R"(,"reg_info":{"org":{"title":"ТОО \"Аружан Маркет\"","inn":"123456789012"},
              "kkm":{"serial_number":"SN-1","fns_kkm_id":"010100012345"}},
            "body":{"shift_number":4,"cash_sum":{"bills":1100,"coins":50},
              "sectionsList":[{"section_code":"1",
                "operationsList":[{"operation":2,"count":1,"sum":{"bills":301}}]}]}}})";
}

// A small solid red image is put in the viewer before a call, so a test can tell whether the page
// replaced it: Bitmap() still equal to a fresh Marker() means nothing new was drawn.
QImage Marker() {
  QImage image(20, 40, QImage::Format_RGB32);
  image.fill(Qt::red);
  return image;
}

// The page against the scripted service, with a real viewer window.
class ReportsPageTest : public AdminPageTest<TReportsPage> {
 protected:
  // The viewer goes on the host before the base SetUp, so it is already in place when the page is
  // constructed with the host.
  void SetUp() override {
    host.viewer = &viewer;
    AdminPageTest::SetUp();
    UseScripted();
  }
  void TearDown() override {
    AdminPageTest::TearDown();
    // Pairs are removed after the page is gone, so a test that fails before its own
    // RemoveLanguagePairs leaves no translations to the tests after it.
    RemoveLanguagePairs();
  }
  // Presses a button of the page and waits for the call it starts to complete.
  void Run(QAbstractButton* button) {
    Press(button);
    // Checked right after the press: a press that started nothing, such as one refused for a
    // field, fails here instead of passing through Settle at once.
    ASSERT_TRUE(host.wait_shown) << "no call was started";
    ASSERT_TRUE(Settle()) << "the call did not complete";
  }
  TfrmDocumentImage& Viewer() { return viewer; }

  TfrmDocumentImage viewer;
};

// Each control's accessible name must equal its caption's text, trailing colon included.
// UnnamedControls then sweeps the whole page for any reachable control without a name.
TEST_F(ReportsPageTest, EveryControlIsNamedByItsCaption) {
  const std::pair<QWidget*, QString> named[] = {
      {page->edReportPin(), "PIN-код оператора:"},
      {page->edReportKkmOfdId(), "ID кассы:"},
      {page->edMoneyPlacementSum(), "Сумма:"},
      {page->cbMoneyPlacementType(), "Тип операции:"},
      {page->btnMoneyPlacement(), "Служебный приход/расход"},
      {page->cbReportType(), "Тип отчёта:"},
      {page->btnReport(), "Печать отчёта"}};
  for (const auto& [control, name] : named)
    EXPECT_EQ(control->accessibleName(), name) << control->objectName().toStdString();
  // Nothing the user can reach is left without a name.
  const QStringList unnamed = UnnamedControls(page.get());
  EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
}

// Only the movement path is scripted here, because only the bodies the service received are
// checked, not what the page shows for them.
TEST_F(ReportsPageTest, UntouchedChoicesAskForAnXReportAndADeposit) {
  scripted.Answer("/MoneyPlacement", 200, R"({"response_code":0,"response_data":{}})");
  page->RegisterShown("100101");
  page->edReportPin()->setText("1111");
  page->edMoneyPlacementSum()->setText("10");
  Run(page->btnMoneyPlacement());
  EXPECT_EQ(
      json::FromText<TSimpleMoneyPlacementRequest>(scripted.LastBody("/MoneyPlacement")).operation,
      TMoneyPlacementEnum::MONEY_PLACEMENT_DEPOSIT);
  Run(page->btnReport());
  // The body carries the report combo's index as report_type, and index 0 sends REPORT_Z in the
  // failure test. So an untouched combo sending REPORT_X means it starts on its second item.
  EXPECT_EQ(json::FromText<TSimpleReportRequest>(scripted.LastBody("/ZXReport")).report_type,
            TReportTypeEnum::REPORT_X);
}

TEST_F(ReportsPageTest, FieldsTakeOnlyWhatTheirFiltersAllow) {
  // The PIN field drops the letter, and the id field drops the hyphen and the space.
  QTest::keyClicks(page->edReportPin(), "12a3");
  EXPECT_EQ(page->edReportPin()->text(), "123");
  EXPECT_EQ(page->edReportPin()->echoMode(), QLineEdit::Password);  // the PIN is never shown
  QTest::keyClicks(page->edReportKkmOfdId(), "10-01 01");
  EXPECT_EQ(page->edReportKkmOfdId()->text(), "100101");
  // A comma turns into a point as it is typed.
  QTest::keyClicks(page->edMoneyPlacementSum(), "1a50,5-");
  // From "1a50,5-" the letter and the minus are dropped and the comma becomes a point, giving
  // "150.5".
  EXPECT_EQ(page->edMoneyPlacementSum()->text(), "150.5");
}

// Values are put in with setText, bypassing the typing filters. Each case expects exactly one
// refusal message, no call, focus on the failing field, and both fields left as typed.
TEST_F(ReportsPageTest, ARegisterIdOrASumThatCannotBeSentIsRefusedNamingItsField) {
  const std::string id_refused =
      "Запрос не отправлен.\r\nВ поле \"ID кассы\" должно быть целое число от 0 до 4294967295.";
  const std::string sum_refused = "Запрос не отправлен.\r\nВ поле \"Сумма\" должно быть число.";
  // The cast gives the lambda the QLineEdit* result that the case struct's std::function expects.
  const auto id_field = [this] { return static_cast<QLineEdit*>(page->edReportKkmOfdId()); };
  const auto sum_field = [this] { return page->edMoneyPlacementSum(); };
  const auto report = [this] { return page->btnReport(); };
  const auto movement = [this] { return page->btnMoneyPlacement(); };
  const struct {
    const char* what;
    std::function<QPushButton*()> button;
    const char* id;
    const char* sum;
    std::string message;
    std::function<QLineEdit*()> field;
  } cases[] = {
      {"report, id too large", report, "4294967296", "", id_refused, id_field},
      {"movement, id too large", movement, "99999999999", "10", id_refused, id_field},
      {"movement, sum with two points", movement, "100101", "1.2.3", sum_refused, sum_field},
      {"movement, a point alone", movement, "100101", ".", sum_refused, sum_field},
  };
  // hasFocus only reports the focused field while its window is active, so the focus check below
  // needs the page activated first.
  page->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
  page->edReportPin()->setText("1111");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared per case, so each case expects exactly its own single message.
    host.messages.clear();
    page->edReportKkmOfdId()->setText(c.id);
    page->edMoneyPlacementSum()->setText(c.sum);
    Press(c.button());
    EXPECT_FALSE(host.wait_shown);  // nothing goes out as 0
    EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(c.field()->hasFocus());
    EXPECT_EQ(page->edReportKkmOfdId()->text(), c.id);  // what was typed stays
    EXPECT_EQ(page->edMoneyPlacementSum()->text(), c.sum);
  }
  // No case reached the scripted service, because every one was refused before sending.
  EXPECT_TRUE(scripted.Bodies().empty());
}

TEST_F(ReportsPageTest, ALanguageChangeRebuildsTheItemsKeepingTheChoice) {
  // Index 3 is the cashiers item and index 1 of the movement combo is the withdrawal; both must
  // survive the rebuild by index.
  page->cbReportType()->setCurrentIndex(3);
  page->cbMoneyPlacementType()->setCurrentIndex(1);
  ApplyLanguagePairs({{"По кассирам", "Кассирлер бойынша"},
                      {"Изъятие", "Алу"},
                      {"Тип отчёта:", "Есеп түрі:"},
                      {"Печать отчёта", "Есепті басып шығару"}});
  AnnounceLanguageChange();
  EXPECT_EQ(page->cbReportType()->currentIndex(), 3);
  EXPECT_EQ(page->cbReportType()->currentText(), "Кассирлер бойынша");
  // An item with no pair keeps its Russian text after the rebuild.
  EXPECT_EQ(page->cbReportType()->itemText(1), "X-отчёт");
  EXPECT_EQ(page->cbMoneyPlacementType()->currentText(), "Алу");
  EXPECT_EQ(page->cbReportType()->accessibleName(), "Есеп түрі:");
  EXPECT_EQ(page->btnReport()->text(), "Есепті басып шығару");
  // The group box title follows the same pair as the button, so both take the translated text.
  EXPECT_EQ(page->findChild<QGroupBox*>("gbReport")->title(), "Есепті басып шығару");
  RemoveLanguagePairs();
  AnnounceLanguageChange();
  EXPECT_EQ(page->cbReportType()->currentText(), "По кассирам");
  // Announcing again after removing the pairs restores the Russian items without appending to the
  // four.
  EXPECT_EQ(page->cbReportType()->count(), 4);
}

TEST_F(ReportsPageTest, TheCashMovementCaptionWrapsInsideItsButton) {
  ApplyLanguagePairs(
      {{"Служебный приход/расход", "Кассаға қызметтік кіріс немесе кассадан қызметтік шығыс"}});
  AnnounceLanguageChange();
  // Made taller than the fixture's 587 so the wrapped caption has room to lay out.
  page->resize(330, 657);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  const auto* caption = page->findChild<QLabel*>("lblMoneyPlacementCaption");
  ASSERT_NE(caption, nullptr);
  // Proves the translated caption is wider than the label on one line, so it must have wrapped.
  EXPECT_GT(QFontMetrics(caption->font()).horizontalAdvance(caption->text()), caption->width());
  EXPECT_GE(caption->height(), caption->heightForWidth(caption->width()));  // every line shows
  // The whole label, with all its lines, must lie inside the button's own rectangle.
  EXPECT_TRUE(page->btnMoneyPlacement()->rect().contains(caption->geometry()));
  EXPECT_EQ(page->btnMoneyPlacement()->accessibleName(), caption->text());
}

TEST_F(ReportsPageTest, TheAnsweredReportTypeChoosesTheRendererNotTheCombo) {
  host.pin = "9999";  // the administrator PIN is never sent from this page
  page->RegisterShown("100101");
  page->edReportPin()->setText("1111");
  struct Case {
    int asked;     // item of cbReportType
    int answered;  // report_type of the answer
    bool zx;       // drawn as a Z or X report
  };
  // For example, {3, 0, true}: the cashiers item is asked for, the answer says Z, so the body
  // carries 3 while the Z/X builder draws the image.
  const Case cases[] = {{3, 0, true}, {1, 1, true}, {0, 2, false}, {1, 3, false}};
  Viewer().resize(Viewer().width(), 250);  // low enough that each report scrolls
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answered);
    // A document taller than the viewer, scrolled to its end, sets up the state the next report
    // must reset; the assert proves the scroll really moved.
    QImage long_document(20, 400, QImage::Format_RGB32);
    long_document.fill(Qt::red);
    Viewer().ShowDocument(long_document);
    QScrollBar* scroll = Viewer().ScrollBox()->verticalScrollBar();
    scroll->setValue(scroll->maximum());
    ASSERT_GT(scroll->value(), 0);
    // Hidden so that isVisible afterwards proves the page showed the viewer again for this answer.
    Viewer().hide();
    page->cbReportType()->setCurrentIndex(c.asked);
    scripted.Answer("/ZXReport", 200, ReportAnswer(c.answered));
    // Counted before the call, so the check after it sees exactly one more request.
    const int calls = scripted.Hits("/ZXReport");
    Run(page->btnReport());

    EXPECT_EQ(scripted.Hits("/ZXReport"), calls + 1);
    EXPECT_EQ(scripted.LastBody("/ZXReport"),
              R"({"kkm_ofd_id":100101,"pin":"1111","is_printable":true,"image_width":0,)"
              R"("report_type":)" +
                  std::to_string(c.asked) + "}");
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    // The expected image comes from the same answer text, read with ReadReportAnswer and drawn by
    // the builder of the answered type.
    const TReportAnswer read =
        ReadReportAnswer(json::parse(ReportAnswer(c.answered)).at("response_data"));
    const TExtendedReportResponse& r = read.Response;
    QImage expected;
    // Types 0 and 1 go to BuildZXReportImage and types 2 and 3 to BuildCustomReportImage, matching
    // ReportRendererFor.
    const TRenderResult drawn = c.zx ? BuildZXReportImage(expected, read.Report, c.answered, false,
                                                          0, r.reg_info, r.vat_certificate)
                                     : BuildCustomReportImage(expected, read.Report, c.answered, 0,
                                                              r.reg_info, r.vat_certificate);
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(Viewer().Bitmap(), expected);
    // Its text is what a screen reader reads from the viewer, line by line.
    QStringList lines;
    for (const TDocumentLine& line : drawn.Lines) lines << QString::fromStdString(line.Text);
    EXPECT_GT(lines.size(), 5);
    // The viewer's accessible text must equal the builder's lines joined by newlines, with the
    // same count and order.
    EXPECT_EQ(testing::AccessibleText(Viewer().ImageWidget()), lines.join(u'\n'));
    EXPECT_TRUE(Viewer().isVisible());
    // The document is fitted to the viewer's width.
    EXPECT_EQ(Viewer().ImageWidget()->width(), Viewer().ScrollBox()->viewport()->width() - 1);
    // A new report shows from its top, even when the document before was read down to its end.
    EXPECT_GT(scroll->maximum(), 0);
    EXPECT_EQ(scroll->value(), 0);
  }
}

// Type 4 has no renderer. The page must show only the reading message and leave the viewer hidden
// on the Marker it held.
TEST_F(ReportsPageTest, AReportTypeThatCannotBeDrawnIsSaidAndNoEarlierDocumentIsShown) {
  Viewer().ShowDocument(Marker());
  Viewer().hide();
  scripted.Answer("/ZXReport", 200, R"({"response_code":0,"response_data":{"report_type":4}})");
  Run(page->btnReport());
  ASSERT_EQ(host.messages.size(), 1u);
  // rfind with position 0 is a prefix test: it returns 0 only if the message starts with the given
  // text.
  EXPECT_EQ(host.messages[0].rfind("Отчёт не показан: тип отчёта 4 ", 0), 0u) << host.messages[0];
  EXPECT_FALSE(Viewer().isVisible());  // the earlier document is not offered as the answer
  EXPECT_EQ(Viewer().Bitmap(), Marker());
}

// Each case scripts an answer or points at an unused port and presses one button. It then expects
// exactly one message, the viewer hidden on its Marker, and every field and combo as set before
// the loop.
TEST_F(ReportsPageTest, EveryFailureShowsItsTextAndLeavesThePageAndTheViewerAlone) {
  struct Case {
    TAnswered call;
    std::string message;
  };
  const auto report = [this] { Press(page->btnReport()); };
  const auto movement = [this] { Press(page->btnMoneyPlacement()); };
  const std::string not_json = "<html>done</html>";
  // A 400 shows response_data alone. A 200 carrying a non-zero response_code shows the code and
  // the text. A non-JSON body shows the status line and the parser's error after the leading text.
  const Case cases[] = {
      {{"report, no connection", report, "/ZXReport", TFrom::Nobody, 0, ""}, "Ошибка соединения."},
      {{"report refused", report, "/ZXReport", TFrom::Scripted, 400,
        R"({"response_code":35,"response_data":"kkm_shift_state_is_not_opened"})"},
       "kkm_shift_state_is_not_opened"},
      {{"report refused inside a 200", report, "/ZXReport", TFrom::Scripted, 200,
        R"({"response_code":35,"response_data":"kkm_shift_state_is_not_opened"})"},
       "Код ответа: 35\r\nТекст ответа: kkm_shift_state_is_not_opened"},
      {{"report answer without a document", report, "/ZXReport", TFrom::Scripted, 200,
        R"({"response_code":0,"response_data":{"report_type":1}})"},
       kNotAReport},
      {{"a cash movement's answer to a report", report, "/ZXReport", TFrom::Scripted, 200,
        R"({"response_code":0,"response_data":{}})"},
       kNotAReport},
      // A Z report closes the shift: answered with nothing readable, whether it did
      // is unknown.
      {{"Z report answer not JSON", report, "/ZXReport", TFrom::Scripted, 200, not_json},
       std::string(kZReportUnknownText) + "\r\n[200] OK\r\n"
                                          "Unexpected token ILLEGAL. (Line: 1 Col: 1)"},
      {{"cash movement, no connection", movement, "/MoneyPlacement", TFrom::Nobody, 0, ""},
       "Ошибка соединения."},
      {{"cash movement refused", movement, "/MoneyPlacement", TFrom::Scripted, 400,
        R"({"response_code":58,"response_data":"not_enough_cash"})"},
       "not_enough_cash"},
      {{"cash movement refused inside a 200", movement, "/MoneyPlacement", TFrom::Scripted, 200,
        R"({"response_code":58,"response_data":"not_enough_cash"})"},
       "Код ответа: 58\r\nТекст ответа: not_enough_cash"},
      // Done: a 200 without a refusal code, whatever else its envelope holds.
      {{"cash movement done", movement, "/MoneyPlacement", TFrom::Scripted, 200,
        R"({"response_code":0,"response_data":{}})"},
       "Операция выполнена успешно."},
      // An answer that cannot be read never says the movement was done.
      {{"cash movement answered with a body that is not JSON", movement, "/MoneyPlacement",
        TFrom::Scripted, 200, not_json},
       "Ответ сервиса не получен или не прочитан: неизвестно, зарегистрирована ли операция. "
       "Прежде чем повторять её, проверьте состояние кассы, например X-отчётом.\r\n[200] OK\r\n"
       "Unexpected token ILLEGAL. (Line: 1 Col: 1)"},
  };
  // Set once for all cases: each case must leave them unchanged, so the last bodies sent still
  // carry these values after the loop.
  page->edReportPin()->setText("1111");
  page->edReportKkmOfdId()->setText("100101");
  page->edMoneyPlacementSum()->setText("250.75");
  page->cbMoneyPlacementType()->setCurrentIndex(1);
  // Index 0 makes every report call a Z report, which is what the non-JSON case needs for its
  // unknown-outcome text.
  page->cbReportType()->setCurrentIndex(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call.what);
    Viewer().ShowDocument(Marker());
    Viewer().hide();
    EXPECT_EQ(RunAnswered(c.call), std::vector<std::string>{c.message});
    EXPECT_FALSE(Viewer().isVisible());
    EXPECT_EQ(Viewer().Bitmap(), Marker());
    EXPECT_EQ(page->edReportPin()->text(), "1111");
    EXPECT_EQ(page->edReportKkmOfdId()->text(), "100101");
    EXPECT_EQ(page->edMoneyPlacementSum()->text(), "250.75");
    EXPECT_EQ(page->cbMoneyPlacementType()->currentIndex(), 1);
    EXPECT_EQ(page->cbReportType()->currentIndex(), 0);
  }
  // What went out, to the scripted service: the report and the withdrawal as typed.
  const auto report_sent = json::FromText<TSimpleReportRequest>(scripted.LastBody("/ZXReport"));
  // RecordDifference returns an empty string when every field matches: id 100101, PIN 1111,
  // printable, width 0, type Z.
  EXPECT_EQ(RecordDifference(report_sent, {100101, "1111", true, 0, TReportTypeEnum::REPORT_Z}),
            "");
  const auto movement_sent =
      json::FromText<TSimpleMoneyPlacementRequest>(scripted.LastBody("/MoneyPlacement"));
  // Index 1 of the movement combo is sent as the withdrawal, and the typed "250.75" as the number
  // 250.75.
  EXPECT_EQ(
      RecordDifference(movement_sent,
                       {100101, "1111", TMoneyPlacementEnum::MONEY_PLACEMENT_WITHDRAWAL, 250.75}),
      "");
}

TEST_F(ReportsPageTest, ACallSentButNotAnsweredSaysWhetherItsOutcomeIsKnown) {
  // The request reaches the service, whose answer is cut off halfway.
  testing::TRawServer cut_mid_body(
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 400\r\n\r\n"
      R"({"response_code":0,"response_data":{"body":)");
  // The buttons are taken once, before the loop, because the page lives for the whole test.
  struct Case {
    const char* what;
    QAbstractButton* button;
    int report_type;
    std::string message;  // the message's start
  };
  // The Z report and the cash movement may have been registered, so their message starts with the
  // unknown-outcome text. The X report gets the plain connection error instead.
  const Case cases[] = {
      {"Z report", page->btnReport(), 0, std::string(kZReportUnknownText) + "\r\n"},
      // An X report changes nothing: trying again is safe.
      {"X report", page->btnReport(), 1, "Ошибка соединения."},
      {"cash movement", page->btnMoneyPlacement(), 0,
       std::string(kMoneyPlacementUnknownText) + "\r\n"},
  };
  page->edReportPin()->setText("1111");
  page->edReportKkmOfdId()->setText("100101");
  page->edMoneyPlacementSum()->setText("250.75");
  // Every case goes to the raw server, which records each request it received.
  host.settings.port = std::to_string(cut_mid_body.port);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.messages.clear();
    page->cbReportType()->setCurrentIndex(c.report_type);
    Run(c.button);
    ASSERT_EQ(host.messages.size(), 1u);
    // Only the start is compared, since what follows the leading text depends on how the cut-off
    // reply was read.
    EXPECT_EQ(host.messages[0].rfind(c.message, 0), 0u) << host.messages[0];
    EXPECT_FALSE(Viewer().isVisible());
  }
  EXPECT_EQ(cut_mid_body.Requests().size(), 3u);  // each was sent
}

// 4000 copies of the one section make 4001 in a type-2 answer, beyond what can be drawn at
// kDefaultDocumentWidth. The page shows DocumentTooLargeMessage, and the viewer stays hidden on
// its Marker.
TEST_F(ReportsPageTest, AReportTooLargeToDrawIsRefusedWithAMessage) {
  Json answer = json::parse(ReportAnswer(2));
  Json& sections = answer["response_data"]["body"]["sectionsList"];
  const Json section = sections[0];
  for (int i = 0; i < 4000; ++i) sections.push_back(section);
  Viewer().ShowDocument(Marker());
  Viewer().hide();
  scripted.Answer("/ZXReport", 200, json::write(answer));
  Run(page->btnReport());
  EXPECT_EQ(host.messages,
            std::vector<std::string>{DocumentTooLargeMessage(kDefaultDocumentWidth)});
  EXPECT_FALSE(Viewer().isVisible());
  EXPECT_EQ(Viewer().Bitmap(), Marker());
}

// Against the stand-in service, as a tester would: a sale, a deposit and a
// withdrawal, then the X, sections, cashiers and Z reports of that shift.
class ReportsPageOnTheService : public ReportsPageTest {
 protected:
  void SetUp() override {
    ReportsPageTest::SetUp();
    UseSim();
    host.calls = std::make_shared<TRecordedCalls>();  // to compare the report with its answer
    // Id and PIN are filled once, so every report and movement of the test uses them.
    page->RegisterShown("100101");
    page->edReportPin()->setText("1111");
  }
  // Asks for a report of `type` on the page; the answer's document.
  TReportAnswer Report(int type) {
    // Messages are cleared before the call, so the caller sees only those of this report.
    page->cbReportType()->setCurrentIndex(type);
    host.messages.clear();
    Run(page->btnReport());
    const std::vector<TCallRecord> records = host.calls->Records();
    // An empty answer comes back if nothing was recorded or the last call was not a report; the
    // caller's Message check then fails.
    if (records.empty() || records.back().path != "/ZXReport") return {};
    // The answer is read from the recorded response text, so the test compares totals and images
    // with what the service really returned.
    return ReadReportAnswer(json::parse(records.back().response_body.text).at("response_data"));
  }
  void Placement(int operation, const char* sum) {
    page->cbMoneyPlacementType()->setCurrentIndex(operation);
    page->edMoneyPlacementSum()->clear();
    // Typed key by key rather than set, so the field's filter applies, turning a typed comma into
    // a point.
    QTest::keyClicks(page->edMoneyPlacementSum(), sum);
    host.messages.clear();
    Run(page->btnMoneyPlacement());
  }
  QImage Drawn(const TReportAnswer& a) {
    QImage image;
    const TExtendedReportResponse& r = a.Response;
    // Types up to 1 draw as Z/X and any higher type as a custom report; this agrees with
    // ReportRendererFor for 0 to 3.
    if (r.report_type <= 1)
      BuildZXReportImage(image, a.Report, r.report_type, false, 0, r.reg_info, r.vat_certificate);
    else
      BuildCustomReportImage(image, a.Report, r.report_type, 0, r.reg_info, r.vat_certificate);
    return image;
  }
};

// Returns the first money placement entry whose operation equals `op`, or null when the report has
// none.
const proto::report::TMoneyPlacement* Movement(const proto::report::TZXReport& report, int op) {
  for (const auto& m : report.money_placementsList)
    if (static_cast<int>(m.operation) == op) return &m;
  return nullptr;
}

// Returns the first ticket operation entry whose operation equals `op`, or null when the report
// has none.
const proto::report::TTicketOperation* Tickets(const proto::report::TZXReport& report, int op) {
  for (const auto& t : report.ticket_operationsList)
    if (static_cast<int>(t.operation) == op) return &t;
  return nullptr;
}

// The sale is posted straight to the service, two movements go through the page and one is
// refused. The X and Z reports must then show a cash total of 1100.5 and one sale of 301.
TEST_F(ReportsPageOnTheService, TheReportsOfAShiftAddUpToItsTicketsAndMovements) {
  // A sale of 2 × 150.50 paid with 500 in cash (199 change).
  TSimpleTicketRequest sale;
  sale.kkm_ofd_id = 100101;
  sale.pin = "1111";
  sale.is_printable = true;
  sale.operation = proto::common::TOperationTypeEnum::OPERATION_SELL;
  TSimpleItem item;
  item.type = proto::ticket::TItemTypeEnum::ITEM_TYPE_COMMODITY;
  item.commodity.name = "Хлеб формовой, шт";
  item.commodity.section_code = "1";
  item.commodity.quantity = 2;
  item.commodity.price = 150.5;
  item.commodity.sum = 301;
  sale.items.push_back(item);
  // Paid 500 against a sum of 301. The cash expected below grows by 301 only, as the 199 change
  // goes back out.
  sale.payments.push_back({proto::common::TPaymentTypeEnum::PAYMENT_CASH, 500});
  // A code of 0 means the service accepted the sale, so the shift is open with it.
  ASSERT_EQ(sim.Post("/TradeOperation", json::ToJson(sale)).code(), 0);

  Placement(0, "1000");
  // Operation 0 is the deposit and 1 is the withdrawal, the same values the report lists them
  // under below.
  EXPECT_EQ(host.messages, std::vector<std::string>{"Операция выполнена успешно."});
  Placement(1, "200,5");  // typed with a comma
  EXPECT_EQ(host.messages, std::vector<std::string>{"Операция выполнена успешно."});
  EXPECT_EQ(page->edMoneyPlacementSum()->text(), "200.5");
  // More than the drawer holds is refused by the service, in its words.
  Placement(1, "5000");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("not_enough_cash"), std::string::npos) << host.messages[0];

  // 301 from the sale, plus the 1000 deposit, minus the 200.5 withdrawal, gives 1100.5; the
  // refused 5000 adds nothing.
  const double cash = 301 + 1000 - 200.5;
  for (int type : {1, 0}) {  // the X report, then the Z report that closes the shift
    SCOPED_TRACE(type);
    const TReportAnswer x = Report(type);
    ASSERT_EQ(x.Message, "");
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(x.Response.report_type, type);
    EXPECT_DOUBLE_EQ(MoneyValue(x.Report.cash_sum), cash);
    EXPECT_DOUBLE_EQ(MoneyValue(x.Report.revenue.sum), 301);
    // Operation 2 in the ticket list is where the sale is counted.
    const auto* sells = Tickets(x.Report, 2);
    ASSERT_NE(sells, nullptr);
    EXPECT_EQ(sells->tickets_count, 1u);
    EXPECT_DOUBLE_EQ(MoneyValue(sells->tickets_sum), 301);
    const auto* deposits = Movement(x.Report, 0);
    const auto* withdrawals = Movement(x.Report, 1);
    ASSERT_NE(deposits, nullptr);
    ASSERT_NE(withdrawals, nullptr);
    EXPECT_EQ(deposits->operations_count, 1u);
    EXPECT_DOUBLE_EQ(MoneyValue(deposits->operations_sum), 1000);
    EXPECT_EQ(withdrawals->operations_count, 1u);
    EXPECT_DOUBLE_EQ(MoneyValue(withdrawals->operations_sum), 200.5);
    EXPECT_TRUE(Viewer().isVisible());
    EXPECT_EQ(Viewer().Bitmap(), Drawn(x));

    // Asked only after the X report and before the Z, while the shift is still open.
    if (type == 1) {
      for (int custom : {2, 3}) {  // by sections, by cashiers: both show the sale
        const TReportAnswer c = Report(custom);
        ASSERT_EQ(c.Message, "");
        ASSERT_EQ(c.Report.sectionsList.size(), 1u);
        EXPECT_EQ(c.Report.sectionsList[0].section_code, custom == 2 ? "1" : "Айгерим Садыкова");
        ASSERT_EQ(c.Report.sectionsList[0].operationsList.size(), 1u);
        EXPECT_DOUBLE_EQ(MoneyValue(c.Report.sectionsList[0].operationsList[0].sum), 301);
        EXPECT_EQ(Viewer().Bitmap(), Drawn(c));
      }
    }
  }
  // The Z report closed the shift: there is nothing to report until it opens again.
  page->cbReportType()->setCurrentIndex(1);
  host.messages.clear();
  Run(page->btnReport());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("kkm_shift_state_is_not_opened"), std::string::npos)
      << host.messages[0];
}

}  // namespace
}  // namespace fiscora::testing
