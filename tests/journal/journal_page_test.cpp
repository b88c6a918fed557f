// The "Журнал вызовов" page on its own: the list newest first and its filters,
// new calls while it is shown, an entry with its texts, search and copies, saving
// as HAR, screen-reader names and Kazakh; and calls made against the stand-in
// service, repeated with the copied curl command.

#include "journal/journal_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextDocument>
#include <QtTest/QTest>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "journal/curl_command.h"
#include "lang/lang_pack.h"
#include "lang/stored_pack.h"
#include "lang/translate.h"
#include "model/json_text.h"
#include "support/accessibility.h"
#include "support/page_host.h"
#include "support/sim_test_client.h"
#include "support/test_folder.h"
#include "widgets/ui_text.h"

// Google Test looks up PrintTo when it prints a failing value, so QString comparisons show up as
// quoted UTF-8 text.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace fiscora::testing {
namespace {

// A stand-in main window whose calls go to the journal, as the window's do.
class TJournalHost : public TRecordingPageHost {
 public:
  // The page and the host share this one journal: SetUp hands it to the page, and the override
  // below returns it as the recorder, so calls made through the host land in the list the page
  // reads.
  std::shared_ptr<TCallJournal> journal = std::make_shared<TCallJournal>();
  std::shared_ptr<ICallRecorder> CallRecorder() override { return journal; }
};

// Status 0 gives a call with no answer: only a transport error, and no response headers, body or
// code. Any other status gets an answer whose envelope holds code, or 0 when code is empty. Only
// 200 is labelled "OK"; every other status is labelled "Forbidden".
TCallRecord Call(uint64_t sequence, const std::string& path, int status,
                 std::optional<int64_t> code = 0) {
  TCallRecord r;
  r.sequence = sequence;
  r.started = std::chrono::system_clock::now();
  r.path = path;
  r.sent = true;
  r.url = "http://127.0.0.1:8080" + path;
  r.request_headers = {{"Host", "127.0.0.1:8080"},
                       {"Content-Type", "application/json"},
                       {"Accept", "application/json"},
                       {"Authorization", "Bearer kwyr"}};
  r.request_body = KeepBody(R"({"pin":"1234","kkm_ofd_id":"100101"})");
  r.status = status;
  if (status == 0) {
    r.transport_error = "Couldn't connect to server";
    return r;
  }
  r.status_text = status == 200 ? "OK" : "Forbidden";
  r.response_http_version = "HTTP/1.1";
  r.response_headers = {{"Content-Type", "application/json"}};
  r.response_code = code;
  r.response_body = KeepBody(R"({"response_code":)" + std::to_string(code.value_or(0)) +
                             R"(,"response_data":"\u041a\u0430\u0441\u0441\u0430"})");
  return r;
}

class JournalPage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The page gets the host and the very journal the host records into. host.current_page marks
    // it as the page on screen, which the live-update test switches off and on again.
    page = std::make_unique<TCallJournalPage>(host, host.journal);
    page->resize(330, 587);
    page->show();
    host.current_page = page.get();
  }
  void TearDown() override {
    page.reset();
    // Pairs applied by the language test are removed so the next test starts with untranslated
    // texts; only the HAR test sets folder.
    RemoveLanguagePairs();
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  QStringList Paths() {
    QStringList rows;
    for (int i = 0; i < page->lbJournalList()->count(); ++i)
      rows << page->lbJournalList()->item(i)->text();
    return rows;
  }
  // Clicks a row as a user would, which opens that entry.
  void Open(int row) { page->lbJournalListItemClick(page->lbJournalList()->item(row)); }
  QString Clipboard() { return QGuiApplication::clipboard()->text(); }

  TJournalHost host;
  std::unique_ptr<TCallJournalPage> page;
  std::filesystem::path folder;
};

TEST_F(JournalPage, ListsTheCallsNewestFirstAndFiltersThemByPathAndResult) {
  // Sequences 1 to 4 are recorded oldest first and listed in reverse. Row 2 is sequence 2: its 200
  // answer carries code 58, so it reads as refused, because a nonzero envelope code counts as a
  // refusal even under HTTP 200.
  host.journal->Record(Call(1, "/Ping", 200));
  host.journal->Record(Call(2, "/TradeOperation", 200, 58));
  host.journal->Record(Call(3, "/Ping", 403, 7));
  host.journal->Record(Call(4, "/ZXReport", 0));
  page->PageEntered();
  EXPECT_EQ(Paths(), QStringList({"/ZXReport", "/Ping", "/TradeOperation", "/Ping"}));
  EXPECT_EQ(page->lblJournalCount()->text(), "Вызовов: 4 из 4");
  const QString spoken = page->lbJournalList()->item(2)->data(Qt::AccessibleTextRole).toString();
  EXPECT_TRUE(spoken.startsWith("/TradeOperation, ")) << spoken.toStdString();
  EXPECT_TRUE(spoken.contains(", Отказано, 200 OK · код 58, ")) << spoken.toStdString();

  QComboBox* path = page->cbJournalPath();
  // Choosing /Ping leaves two rows. Result index 2 then leaves only sequence 3 (403, code 7), and
  // index 3 leaves none, because the only failed call is /ZXReport.
  EXPECT_EQ(path->count(), 4);  // every path, then the three seen in the table's order
  EXPECT_EQ(path->itemText(3), "/ZXReport");
  path->setCurrentIndex(path->findText("/Ping"));
  EXPECT_EQ(Paths(), QStringList({"/Ping", "/Ping"}));
  page->cbJournalResult()->setCurrentIndex(2);  // refused
  EXPECT_EQ(page->ShownEntries().size(), 1u);
  EXPECT_EQ(page->ShownEntries()[0]->sequence, 3u);
  EXPECT_EQ(page->lblJournalCount()->text(), "Вызовов: 1 из 4");
  page->cbJournalResult()->setCurrentIndex(3);  // failed: none with this path
  EXPECT_EQ(page->lbJournalList()->count(), 0);
  // An empty list turns off HAR saving and shows the empty-list label.
  EXPECT_FALSE(page->btnJournalSaveHar()->isEnabled());
  EXPECT_TRUE(page->findChild<QLabel*>("lblJournalEmpty")->isVisible());

  // A new call keeps the chosen path chosen.
  host.journal->Record(Call(5, "/GetKKMList", 200));
  // The rebuild adds /GetKKMList to the path choices; the chosen path has to survive the combo
  // being filled again.
  page->RefreshJournalList();
  EXPECT_EQ(path->currentText(), "/Ping");
}

TEST_F(JournalPage, CallsMadeOnWorkersShowWhileThePageIsShown) {
  page->PageEntered();
  EXPECT_EQ(page->lbJournalList()->count(), 0);
  EXPECT_TRUE(page->findChild<QLabel*>("lblJournalEmpty")->isVisible());
  // The 30 calls are recorded on another thread. qWaitFor runs the event loop for up to 5 s until
  // they appear, with no PageEntered call.
  std::thread worker([&] {
    for (uint64_t i = 1; i <= 30; ++i) host.journal->Record(Call(i, "/Ping", 200));
  });
  worker.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->lbJournalList()->count() == 30; }, 5000));
  EXPECT_FALSE(page->findChild<QLabel*>("lblJournalEmpty")->isVisible());

  // Not shown: the list is built when the page is entered again.
  host.current_page = nullptr;
  // With no current page the new call is not added: after 50 ms of events the list still has 30
  // rows, and entering the page rebuilds it to 31.
  host.journal->Record(Call(31, "/Ping", 200));
  QTest::qWait(50);
  EXPECT_EQ(page->lbJournalList()->count(), 30);
  host.current_page = page.get();
  page->PageEntered();
  EXPECT_EQ(page->lbJournalList()->count(), 31);
}

TEST_F(JournalPage, AnEntryShowsTheRequestAndTheAnswerAndCopiesEachPart) {
  host.journal->Record(Call(1, "/TradeOperation", 200, 58));
  page->PageEntered();
  Open(0);
  EXPECT_EQ(page->tcCallJournal()->currentWidget(), page->tabJournalEntry());
  EXPECT_EQ(host.looks.back(), THeaderButtonLook::Back);
  // The request view shows the start line (method, full URL, HTTP/1.1), the headers, a blank line,
  // and the body indented two spaces per level.
  const QString request = page->memJournalText()->toPlainText();
  EXPECT_TRUE(request.startsWith(
      "POST http://127.0.0.1:8080/TradeOperation HTTP/1.1\nHost: 127.0.0.1:8080\n"))
      << request.toStdString();
  EXPECT_TRUE(request.endsWith("{\n  \"pin\": \"1234\",\n  \"kkm_ofd_id\": \"100101\"\n}"));

  // On the request view, "copy first" copies only the URL, not the whole start line. The body copy
  // is the text as sent, not the indented form.
  page->findChild<QPushButton*>("btnJournalCopyFirst")->click();
  EXPECT_EQ(Clipboard(), "http://127.0.0.1:8080/TradeOperation");
  page->findChild<QPushButton*>("btnJournalCopyBody")->click();
  EXPECT_EQ(Clipboard(), R"({"pin":"1234","kkm_ofd_id":"100101"})");  // as sent
  EXPECT_EQ(page->lblJournalEntryStatus()->text(), "Скопировано в буфер обмена.");

  page->btnJournalAnswer()->click();
  EXPECT_EQ(page->memJournalText()->toPlainText(),
            "HTTP/1.1 200 OK\nContent-Type: application/json\n\n{\n  \"response_code\": 58,\n"
            "  \"response_data\": \"Касса\"\n}");
  EXPECT_EQ(page->memJournalText()->accessibleName(), "Ответ");
  page->findChild<QPushButton*>("btnJournalCopyFirst")->click();
  EXPECT_EQ(Clipboard(), "HTTP/1.1 200 OK");
  page->findChild<QPushButton*>("btnJournalCopyHeaders")->click();
  EXPECT_EQ(Clipboard(), "Content-Type: application/json");

  // The search finds each match in turn, from the top again after the last.
  const QString answer = page->memJournalText()->toPlainText();
  // The answer holds "response" twice, in response_code and in response_data.
  const int first = answer.indexOf("response");
  const int second = answer.indexOf("response", first + 1);
  ASSERT_GT(second, first);
  // Typing selects the first match at once. FindInText(false) steps forward and wraps from the
  // last match to the first; FindInText(true) steps back and wraps from the first to the last.
  page->edJournalFind()->setText("response");
  EXPECT_EQ(page->memJournalText()->textCursor().selectionStart(), first);
  EXPECT_TRUE(page->FindInText(false));
  EXPECT_EQ(page->memJournalText()->textCursor().selectionStart(), second);
  EXPECT_TRUE(page->FindInText(false));
  EXPECT_EQ(page->memJournalText()->textCursor().selectionStart(), first);
  EXPECT_TRUE(page->FindInText(true));
  EXPECT_EQ(page->memJournalText()->textCursor().selectionStart(), second);
  page->edJournalFind()->setText("nowhere");
  EXPECT_EQ(page->lblJournalEntryStatus()->text(), "Не найдено.");

  // The command fixes HTTP/1.1 and puts the URL in single quotes.
  page->findChild<QPushButton*>("btnJournalCopyCurl")->click();
  EXPECT_TRUE(Clipboard().startsWith("curl --http1.1 --url 'http://127.0.0.1:8080/TradeOperation'"))
      << Clipboard().toStdString();
  EXPECT_EQ(page->lblJournalEntryStatus()->text(), "Команда curl скопирована в буфер обмена.");
}

TEST_F(JournalPage, ACutBodyOpensWithItsMarkAndIsNotOfferedAsCurl) {
  TCallRecord big = Call(1, "/TradeOperation", 200);
  // The body grows by repeated positions until it reaches three times kKeptBodyBytes. KeepBody
  // keeps the first kKeptBodyBytes, shown as 1 048 576 in the mark, and records the full size.
  std::string body = R"({"pin":"1111","positions":[)";
  while (body.size() < 3 * kKeptBodyBytes)
    body += R"({"name":"\u041c\u043e\u043b\u043e\u043a\u043e","price":350.5},)";
  body += "{}]}";
  big.request_body = KeepBody(body);
  big.response_body = KeepBody(std::string(2 * kKeptBodyBytes, 'x'));  // one long line
  host.journal->Record(big);
  page->PageEntered();
  Open(0);
  // The raw text: a text view's plain text turns no-break spaces into spaces.
  const QString shown = page->memJournalText()->document()->toRawText();
  EXPECT_TRUE(shown.contains("\"name\": \"Молоко\"")) << shown.left(300).toStdString();
  // Inserts a no-break space every three digits from the right: for 1048576, at = 4 gives "1048
  // 576", then at = 1 gives "1 048 576".
  const auto grouped = [](size_t n) {
    QString digits = QString::number(n);
    for (int at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QChar(0x00A0));
    return digits;
  };
  EXPECT_TRUE(shown.endsWith("[Тело обрезано: показаны первые 1\u00A0048\u00A0576 байт из " +
                             grouped(body.size()) + ".]"))
      << shown.right(100).toStdString();
  // The answer is one line of 2 097 152 'x' with nothing to indent, and it still ends with its own
  // cut mark.
  page->btnJournalAnswer()->click();
  EXPECT_TRUE(page->memJournalText()->document()->toRawText().endsWith(
      "[Тело обрезано: показаны первые 1\u00A0048\u00A0576 байт из 2\u00A0097\u00A0152.]"));

  page->findChild<QPushButton*>("btnJournalCopyBody")->click();
  EXPECT_EQ(Clipboard().size(), int(kKeptBodyBytes));
  EXPECT_EQ(
      page->lblJournalEntryStatus()->text(),
      "Скопировано в буфер обмена. Тело в журнале обрезано: скопирована его начальная часть.");
  // A cut request body cannot repeat the call, so instead of copying, the curl button reports one
  // message through the host.
  page->findChild<QPushButton*>("btnJournalCopyCurl")->click();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].rfind("Тело запроса больше 1 МБ", 0), 0u) << host.messages[0];
}

TEST_F(JournalPage, SavesTheCallsTheListShowsAsHarWithPinsMaskedUnlessKept) {
  folder = test::FreshTestFolder("journal_page");
  // With /Ping chosen, sequences 1 and 3 are saved. The file lists them oldest first: entry 0 is
  // the answered call with its pin masked, and entry 1 is the failed call, with status 0.
  host.journal->Record(Call(1, "/Ping", 200));
  host.journal->Record(Call(2, "/TradeOperation", 200));
  host.journal->Record(Call(3, "/Ping", 0));
  page->PageEntered();
  page->cbJournalPath()->setCurrentIndex(page->cbJournalPath()->findText("/Ping"));
  std::string offered;
  std::string chosen = (folder / "calls.har").string();
  // The file dialog is replaced: it records the suggested name and returns chosen, and an empty
  // return means the user cancelled.
  page->ChooseHarFile = [&](const std::string& suggested) {
    offered = suggested;
    return chosen;
  };
  // Saving reports back later, so this clears the messages, clicks the button and waits up to 10 s
  // for a message.
  const auto save = [&] {
    host.messages.clear();
    page->btnJournalSaveHar()->click();
    return QTest::qWaitFor([&] { return !host.messages.empty(); }, 10000);
  };
  ASSERT_TRUE(save());
  EXPECT_FALSE(host.wait_shown);
  EXPECT_TRUE(offered.starts_with("fiscora-calls-") && offered.ends_with(".har")) << offered;
  EXPECT_EQ(host.messages[0], "Сохранено вызовов: 2, PIN-коды заменены на ****.\r\n" + chosen);
  std::ifstream in(chosen, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  Json har = json::parse(text.str());
  ASSERT_EQ(har["log"]["entries"].size(), 2u);
  EXPECT_EQ(har["log"]["entries"][0]["request"]["postData"]["text"],
            R"({"pin":"****","kkm_ofd_id":"100101"})");
  EXPECT_EQ(har["log"]["entries"][1]["response"]["status"], 0);
  struct stat st {};
  ASSERT_EQ(::stat(chosen.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & 0044, 0u);  // for sharing

  // With pins kept, the file must be exactly owner read/write (0600); a masked file is also
  // readable by group and others.
  page->cbJournalKeepPins()->setChecked(true);
  chosen = (folder / "with-pins.har").string();
  ASSERT_TRUE(save());
  EXPECT_EQ(host.messages[0],
            "Сохранено вызовов: 2, с PIN-кодами (файл доступен только вам).\r\n" + chosen);
  ASSERT_EQ(::stat(chosen.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream kept(chosen, std::ios::binary);
  EXPECT_NE(std::string(std::istreambuf_iterator<char>(kept), {}).find(R"(\"pin\":\"1234\")"),
            std::string::npos);

  // A folder that is not there: said so, nothing written.
  chosen = (folder / "missing" / "calls.har").string();
  // A file in a folder that does not exist gives a message that starts with the chosen path.
  ASSERT_TRUE(save());
  EXPECT_EQ(host.messages[0].rfind("Не удалось сохранить журнал в файл " + chosen + ":\r\n", 0), 0u)
      << host.messages[0];
  // Cancelled: nothing happens.
  chosen.clear();
  // A cancelled choice gives neither a message nor a wait indicator.
  host.messages.clear();
  page->btnJournalSaveHar()->click();
  QTest::qWait(50);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_FALSE(host.wait_shown);
}

TEST_F(JournalPage, EveryControlIsNamedAndEveryTextFollowsTheLanguage) {
  host.journal->Record(Call(1, "/Ping", 200));
  page->PageEntered();
  Open(0);
  // UnnamedControls lists controls that lack a name for screen readers; an entry is open so that
  // the entry tab's controls are checked too.
  const QStringList unnamed = UnnamedControls(page.get());
  EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();

  const TLangPack pack = BuiltInLangPack();
  // Languages[1] of the built-in pack is Kazakh. After AnnounceLanguageChange the page sets its
  // texts again, including the count line, whose format changes to "1 / 1".
  ApplyLanguagePairs(PairsOf(pack.Languages[1]));
  AnnounceLanguageChange();
  EXPECT_EQ(page->btnJournalSaveHar()->text(), "HAR ретінде сақтау");
  EXPECT_EQ(page->cbJournalKeepPins()->text(), "PIN-кодтарды файлда қалдыру");
  EXPECT_EQ(page->cbJournalResult()->itemText(1), "Орындалды");
  EXPECT_EQ(page->btnJournalAnswer()->text(), "Жауап");
  EXPECT_EQ(page->lblJournalCount()->text(), "Шақырулар: 1 / 1");
  EXPECT_EQ(page->Title(), "Шақырулар журналы");
}

// Calls made through the frame against the stand-in service land in the journal
// with what went over the wire, and the copied command gets the same answer.
TEST(JournalWithTheService, ACheckASaleAndAReportAreJournaledAndRepeatedByCurl) {
  // The host reaches the running service through settings.port.
  sim::test::SimFixture sim;
  ASSERT_TRUE(sim.started()) << sim.error();
  TJournalHost host;
  host.settings.port = std::to_string(sim.port());
  TCallJournalPage page(host, host.journal);
  host.current_page = &page;
  // Starts a request and waits up to 10 s for the host to hide its wait indicator, which marks the
  // end of the call.
  const auto call = [&](const TServiceEndpoint& endpoint, Json request) {
    StartServiceCall(host, endpoint, std::move(request));
    return QTest::qWaitFor([&] { return !host.wait_shown; }, 10000);
  };
  ASSERT_TRUE(call(endpoints::Ping, {{"pin", "1234"}}));
  ASSERT_TRUE(
      call(endpoints::ZXReport, {{"kkm_ofd_id", "100101"}, {"pin", "1111"}, {"report_type", 1}}));
  // The service refuses pin 0000. ShownEntries is newest first, so [0] is this call and [2] is the
  // first Ping.
  ASSERT_TRUE(call(endpoints::Ping, {{"pin", "0000"}}));
  page.PageEntered();
  ASSERT_EQ(page.ShownEntries().size(), 3u);
  const TCallRecord& ping = *page.ShownEntries()[2];
  EXPECT_TRUE(ping.sent);
  EXPECT_EQ(ping.status, 200);
  EXPECT_TRUE(ping.times.measured);
  bool host_header = false;
  for (const auto& [name, value] : ping.request_headers)
    host_header = host_header || (name == "Host" && value == "127.0.0.1:" + host.settings.port);
  EXPECT_TRUE(host_header);
  EXPECT_EQ(page.ShownEntries()[1]->path, "/ZXReport");
  EXPECT_EQ(ResultOf(*page.ShownEntries()[0]), TCallResult::Refused);  // the wrong PIN

  // Each journaled call is repeated by running its curl line in a shell; --write-out adds a space
  // and the HTTP code after the body.
  for (const auto& entry : page.ShownEntries()) {
    const TCurlCommand command = CurlCommand(*entry);
    ASSERT_EQ(command.refusal, TCurlRefusal::None);
    std::string answer;
    if (FILE* pipe =
            ::popen((command.line + " --silent --write-out ' %{http_code}'").c_str(), "r")) {
      char buffer[4096];
      size_t n = 0;
      while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) answer.append(buffer, n);
      ::pclose(pipe);
    }
    // The report of an open shift counts on: only its status and code are the same.
    const std::string status = " " + std::to_string(entry->status);
    // The added status is checked and cut off, so only the body is left.
    EXPECT_TRUE(answer.ends_with(status)) << answer;
    answer.resize(answer.size() - status.size());
    // The envelope code must match for every call, but only the Ping bodies must match byte for
    // byte.
    EXPECT_EQ(EnvelopeResponseCode(answer), entry->response_code) << entry->path;
    if (entry->path == "/Ping") {
      EXPECT_EQ(answer, entry->response_body.text);
    }
  }
}

}  // namespace
}  // namespace fiscora::testing
