// Keeping the state across a restart in the data file, and the data file as a
// journal of changes: a change is appended, not written anew with everything kept; a change cut
// short is left out when the file is read; the file of the earlier version is read and converted;
// the file and its temporary are the owner's alone and are never written through a link.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "model/fiscora_types.h"
#include "model/json_mapping.h"
#include "model/json_text.h"
#include "sim_clock.h"
#include "sim_state.h"
#include "support/sim_test_client.h"

namespace fiscora::sim::test {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so the bytes compared with what the service wrote are
// exactly those on disk; a path that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates and writes in binary mode through a temporary stream that is closed at the end of the
// statement, so the text is complete on disk before the next line starts a service on it.
void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A deposit of 1 tenge.
const Json kDepositBody{{"kkm_ofd_id", 100101}, {"pin", "1111"}, {"operation", 0}, {"sum", 1}};

// A sale of `lines` positions of 10 tenge paid in cash.
Json Sale(int lines) {
  std::vector<TSimpleItem> items;
  for (int i = 0; i < lines; ++i) items.push_back(Goods("Товар " + std::to_string(i), 1, 10, "1"));
  // The single cash payment is 10 per line, so a sale of 200 lines is paid with 2000.
  return json::ToJson(Ticket("1111", proto::common::TOperationTypeEnum::OPERATION_SELL,
                             std::move(items),
                             {{proto::common::TPaymentTypeEnum::PAYMENT_CASH, 10.0 * lines}}));
}

// The register's cash and the cash movements of the open shift, as the service
// reports them.
struct Kept {
  double cash = -1;
  // Both start at -1. Cash is always overwritten, but placements is set only when the report
  // succeeds, so a refused report shows as -1 rather than as zero.
  int placements = -1;
};
// Cash comes from the first register in the admin list. The count comes from a report of
// report_type 1 for register 100101 with PIN 1111, taken from the first entry of its cash-movement
// list. The restart tests call it right after a start, to see what the data file brought back.
Kept KeptBy(const SimFixture& sim) {
  Kept k;
  TKKMObject reg;
  reg.AssignFromJSON(sim.Admin("/GetKKMList").data()[0]);
  k.cash = reg.get_cash_sum();
  const Reply x =
      sim.Post("/ZXReport", Json{{"kkm_ofd_id", 100101}, {"pin", "1111"}, {"report_type", 1}});
  if (x.code() == 0) {
    k.placements = x.data().at("body").at("money_placementsList")[0].at("operations_count");
  }
  return k;
}

// In the first run the admin adds a cashier with PIN 7777, who sells 2.5 at 180, that is 450, paid
// with 500 in cash. The second run, on the same file, must show the cashier, the open shift, the
// cash and a copy of the sale. The cash grows by the sale's 450, not by the 500 handed over.
TEST(SimPersistence, StateSurvivesARestartWithTheDataFile) {
  const TempDataFile file("state.json");
  const std::string& path = file.path;
  const ServerOptions o = WithDataFile(path);
  std::string fiscal_sign;
  {
    SimFixture sim(o);
    ASSERT_TRUE(sim.started()) << sim.error();
    EXPECT_TRUE(std::filesystem::exists(path)) << "the demo state is written at first start";
    TKKMOperator op;
    op.name = "Новый кассир";
    op.access_pin = "7777";
    op.role = TKKMOperatorRole::lrCashier;
    ASSERT_EQ(sim.Admin("/SaveOperator", json::ToJson(op)).code(), 0);
    const Reply sale =
        sim.Post("/TradeOperation",
                 json::ToJson(Ticket("7777", proto::common::TOperationTypeEnum::OPERATION_SELL,
                                     {Goods("Картофель, кг", 2.5, 180, "3")},
                                     {{proto::common::TPaymentTypeEnum::PAYMENT_CASH, 500}})));
    ASSERT_EQ(sale.code(), 0) << sale.text();
    // The fiscal sign of the sale, kept to compare with the copy asked for after the restart.
    fiscal_sign = sale.data().at("fiscal_id");
  }
  // Checked between the runs: the first run left no temporary file beside the data file.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  {
    SimFixture sim(o);
    ASSERT_TRUE(sim.started()) << sim.error();
    // The count of 4 includes the added cashier along with the operators of the demo state.
    EXPECT_EQ(sim.Admin("/GetOperatorList").data().size(), 4u);
    TKKMObject k;
    k.AssignFromJSON(sim.Admin("/GetKKMList").data()[0]);
    EXPECT_EQ(k.get_shift_state(), TShiftState::ssOpened);
    EXPECT_DOUBLE_EQ(k.get_cash_sum(), 450.0);
    EXPECT_EQ(k.get_shift_document_number(), 2);
    const Reply copy = sim.Post(
        "/GetDocument", json::ToJson(TSimpleReprintRequest{100101, "7777", true, 0, 1, 1, false}));
    ASSERT_EQ(copy.code(), 0) << copy.text();
    EXPECT_EQ(copy.data().at("ticket").at("printed_document_number_old"), fiscal_sign);
    // The quantity of 2.5 comes back as 2500, in thousandths, so the fractional quantity survived
    // the file.
    EXPECT_EQ(copy.data().at("ticket").at("itemsList")[0].at("commodity").at("quantity"), 2500);
    const Reply x = sim.Post(
        "/ZXReport", json::ToJson(TSimpleReportRequest{100101, "7777", true, 0,
                                                       proto::report::TReportTypeEnum::REPORT_X}));
    EXPECT_DOUBLE_EQ(MoneyOf(x.data().at("body").at("total_resultList")[2].at("sum")), 450.0)
        << "sales are the third operation type";
  }
}

// Each text is written over the data file, and a start on it must fail with an error naming the
// damage, leaving the file byte for byte as it was. The texts are: JSON cut short, an empty file,
// a journal line with a string where the shift is expected, a line of a kind the reader does not
// know, and an unknown format number.
TEST(SimPersistence, ADamagedDataFileStopsTheStartInsteadOfBeingOverwritten) {
  const TempDataFile file("damaged.json");
  const std::string& path = file.path;
  const std::string damaged[] = {
      "{\"ofds\": [",
      "",
      "{\"format\":2,\"state\":{}}\n{\"register\":1,\"ticket\":{\"shift\":\"one\"}}\n",
      "{\"format\":2,\"state\":{}}\n{\"register\":1,\"note\":{}}\n",
      "{\"format\":9,\"state\":{}}\n",
  };
  for (const std::string& text : damaged) {
    {
      // The block closes the stream, so the text is on disk before the server reads it.
      std::ofstream out(path, std::ios::binary);
      out << text;
    }
    SimServer server(WithDataFile(path));
    std::string error;
    EXPECT_FALSE(server.Start(error)) << text;
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    std::ifstream in(path, std::ios::binary);
    // A failed start must not overwrite the file, for example with the demo state.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              text);
  }
}

// The data file is swapped for a folder while the service runs. The deposit of 5 must then be
// answered with 500 and rc_db_error, and memory must stay as before the call: cash 0 and the shift
// closed.
TEST(SimPersistence, AFailedSaveIsReportedAndTheChangeIsNotKept) {
  const TempDataFile file("blocked.json");
  const std::string& path = file.path;
  const ServerOptions o = WithDataFile(path);
  const Json deposit{{"kkm_ofd_id", 100101}, {"pin", "1111"}, {"operation", 0}, {"sum", 5}};
  {
    SimFixture sim(o);
    ASSERT_TRUE(sim.started()) << sim.error();
    // A folder in place of the data file makes the next change fail to be kept.
    std::filesystem::remove(path);
    std::filesystem::create_directories(path);
    const Reply r = sim.Post("/MoneyPlacement", deposit);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.code(), rc_db_error);
    TKKMObject k;
    k.AssignFromJSON(sim.Admin("/GetKKMList").data()[0]);
    EXPECT_DOUBLE_EQ(k.get_cash_sum(), 0.0);
    EXPECT_EQ(k.get_shift_state(), TShiftState::ssClosed);

    // Once the folder is gone the next change writes the whole file again.
    std::filesystem::remove_all(path);
    EXPECT_EQ(sim.Post("/MoneyPlacement", deposit).code(), 0);
  }
  // A fresh fixture reads the file back. A cash of 5, not 10, shows that the refused deposit was
  // not written later.
  SimFixture restarted(o);
  ASSERT_TRUE(restarted.started()) << restarted.error();
  TKKMObject k;
  k.AssignFromJSON(restarted.Admin("/GetKKMList").data()[0]);
  EXPECT_DOUBLE_EQ(k.get_cash_sum(), 5.0) << "only the kept deposit";
}

// A Z report drops the documents of the oldest shift and deleting a register
// drops all of its documents; when that change cannot be saved, both stay.
TEST(SimPersistence, AFailedSaveKeepsTheDocumentsItWouldHaveDropped) {
  const TempDataFile file("dropped.json");
  const std::string& path = file.path;
  const ServerOptions o = WithDataFile(path);
  SimFixture sim(o);
  ASSERT_TRUE(sim.started()) << sim.error();
  const Json sale = Sale(1);
  const Json z{{"kkm_ofd_id", 100101}, {"pin", "1111"}, {"report_type", 0}};
  // Asks for the first document of shift 1; the answer tells whether shift 1's documents are still
  // kept.
  const auto copy_of_shift_1 = [&] {
    return sim.Post("/GetDocument", Json{{"kkm_ofd_id", 100101},
                                         {"pin", "1111"},
                                         {"fr_shift_number", 1},
                                         {"shift_document_number", 1}});
  };
  // Ten shifts, each one sale and then a Z report (report_type 0), still leave shift 1 readable.
  // The eleventh sale opens shift 11, and its Z report is the one that drops shift 1.
  for (int shift = 1; shift <= 10; ++shift) {
    ASSERT_EQ(sim.Post("/TradeOperation", sale).code(), 0);
    ASSERT_EQ(sim.Post("/ZXReport", z).code(), 0);
  }
  ASSERT_EQ(sim.Post("/TradeOperation", sale).code(), 0);
  // A folder under the temporary name makes saving the next change fail, as the test expects of
  // this Z report and later of the register's deletion.
  std::filesystem::create_directories(path + ".tmp");
  EXPECT_EQ(sim.Post("/ZXReport", z).code(), rc_db_error);
  EXPECT_EQ(copy_of_shift_1().code(), 0) << "the refused Z report dropped shift 1";
  TKKMObject k;
  k.AssignFromJSON(sim.Admin("/GetKKMList").data()[0]);
  EXPECT_EQ(k.get_shift_state(), TShiftState::ssOpened);
  // Refused, the Z report leaves shift 11 open.
  EXPECT_EQ(k.get_fr_shift_number(), 11);

  std::filesystem::remove_all(path + ".tmp");
  // With the folder gone, the same Z report succeeds and shift 1 is dropped, so its copy answers
  // rc_transaction_not_found.
  ASSERT_EQ(sim.Post("/ZXReport", z).code(), 0);
  EXPECT_EQ(copy_of_shift_1().code(), rc_transaction_not_found);

  std::filesystem::create_directories(path + ".tmp");
  Json reg = sim.Admin("/GetKKMList").data()[0];
  // Deleting the register is refused the same way and must keep its documents: shift 2's first
  // document, now the oldest, is still served.
  EXPECT_EQ(sim.Admin("/DeleteKKM", reg).code(), rc_db_error);
  const Json copy_of_shift_2{{"kkm_ofd_id", 100101},
                             {"pin", "1111"},
                             {"fr_shift_number", 2},
                             {"shift_document_number", 1}};
  EXPECT_EQ(sim.Post("/GetDocument", copy_of_shift_2).code(), 0);
}

// The data file of earlier versions: one indented document with the documents
// inside the registers and the section sums as an object.
TEST(SimPersistence, ADataFileOfTheFirstFormatIsStillRead) {
  // The file is written by hand in the first format, where amounts are hundredths. So cash_sum
  // 30100 and the section sum 30100 read as 301.0, and the placement of 5000 reads as 50.0. The
  // section object {"2": 30100} must come back as exactly one section with code "2".
  const TempDataFile file("first-format.json");
  const std::string& path = file.path;
  {
    std::ofstream out(path);
    out << R"({
 "format": 1,
 "ofds": [{"uid": "u1", "name": "ОФД", "host": "h", "port": 1, "vendor_prefix": "KTC00",
           "consumer_address": "https://consumer.example.kz"}],
 "operators": [{"id": 2, "name": "Айгерим", "access_pin": "1111", "role": 3, "owner_id": 0,
                "email": "", "kkm_bindings": []}],
 "printers": [],
 "registers": [{"id": 1, "ofd_id": 100101, "ofd_uid": "u1", "local_name": "Касса", "vendor_id": "KTC001",
   "reg_info": {"present": true, "fns_kkm_id": "010100012345"}, "fr_shift_number": 1,
   "shift_document_number": 2, "shift_open": true, "cash_sum": 30100, "revenue": 30100,
   "non_nullable": [0, 0, 30100, 0], "custom_data": "null", "tickets_total": [0, 0, 1, 0],
   "tickets": [{"shift": 1, "document": 1, "operation": 2, "operator_name": "Айгерим",
     "goods": 30100, "total": 30100, "taken": 30100, "payments": [30100, 0, 0, 0, 0],
     "sections": {"2": 30100}, "taxes": [], "fiscal_sign": "1234567890",
     "body": "{\"operation\":2,\"itemsList\":[{\"type\":1,\"commodity\":{\"name\":\"Хлеб\"}}]}"}],
   "placements": [{"shift": 1, "printed_number": 1, "operation": 0, "sum": 5000}]}],
 "last_vendor_serial": 0
})";
  }
  SimFixture sim(WithDataFile(path));
  ASSERT_TRUE(sim.started()) << sim.error();
  // PostRaw sends the text as written. The item name in the copy comes from the ticket body, which
  // the first format keeps as a string holding JSON.
  const Reply copy = sim.PostRaw(
      "/GetDocument",
      R"({"kkm_ofd_id":100101,"pin":"1111","fr_shift_number":1,"shift_document_number":1})");
  ASSERT_EQ(copy.code(), 0) << copy.text();
  EXPECT_EQ(copy.data().at("ticket").at("itemsList")[0].at("commodity").at("name"), "Хлеб");
  const Reply x =
      sim.Post("/ZXReport", Json{{"kkm_ofd_id", 100101}, {"pin", "1111"}, {"report_type", 2}});
  ASSERT_EQ(x.code(), 0) << x.text();
  const Json& sections = x.data().at("body").at("sectionsList");
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].at("section_code"), "2");
  EXPECT_DOUBLE_EQ(MoneyOf(sections[0].at("operationsList")[0].at("sum")), 301.0);
  EXPECT_DOUBLE_EQ(MoneyOf(x.data().at("body").at("money_placementsList")[0].at("operations_sum")),
                   50.0);
}

// The first run leaves a complete data file. A save cut short under the temporary name must then
// be removed at start and ignored: the 3 registers Ping reports are those of the data file.
TEST(SimPersistence, ALeftoverTemporaryFileIsRemovedAtStart) {
  const TempDataFile file("leftover.json");
  const std::string& path = file.path;
  const ServerOptions o = WithDataFile(path);
  {
    SimFixture first(o);
    ASSERT_TRUE(first.started()) << first.error();
  }
  {
    std::ofstream out(path + ".tmp");
    out << "{\"format\":2,\"state\":{\"ofds\":[";  // a save cut short
  }
  SimFixture sim(o);
  ASSERT_TRUE(sim.started()) << sim.error();
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  EXPECT_EQ(sim.Admin("/Ping").data().at("registers"), 3);
}

TEST(SimDataFile, AChangeIsAppendedNotWrittenAnew) {
  const TempDataFile file("append.json");
  const ServerOptions o = WithDataFile(file.path);
  {
    SimFixture sim(o);
    ASSERT_TRUE(sim.started()) << sim.error();
    // Three sales of 200 lines make the file large before the deposit, so the checks below can
    // tell an append of the deposit from a rewrite of everything.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(sim.Post("/TradeOperation", Sale(200)).code(), 0);
    struct stat before {};
    ASSERT_EQ(stat(file.path.c_str(), &before), 0);
    const std::string kept = ReadAll(file.path);

    ASSERT_EQ(sim.Post("/MoneyPlacement", kDepositBody).code(), 0);
    struct stat after {};
    ASSERT_EQ(stat(file.path.c_str(), &after), 0);
    const std::string now = ReadAll(file.path);
    // The same inode shows the file was extended where it is, not replaced by a new file under its
    // name.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(now.compare(0, kept.size(), kept), 0) << "what was kept was rewritten";
    EXPECT_LT(now.size() - kept.size(), 16u * 1024) << "more than the change was written";
    // The file starts with its format line, and the format is now 3.
    EXPECT_EQ(now.rfind("{\"format\":3}\n", 0), 0u);
  }
  SimFixture restarted(o);
  ASSERT_TRUE(restarted.started()) << restarted.error();
  const Kept k = KeptBy(restarted);
  // 6001 is three sales of 200 lines at 10, which is 6000, plus the deposit of 1.
  EXPECT_DOUBLE_EQ(k.cash, 6001.0);
  EXPECT_EQ(k.placements, 1);
}

// The program killed while it appends a change leaves the change without its
// state line, or a line cut short: the file reads as before the change, and the
// next change writes it anew without the remains.
TEST(SimDataFile, AChangeCutShortIsLeftOut) {
  const TempDataFile file("cut-short.json");
  const ServerOptions o = WithDataFile(file.path);
  std::string before, change;
  {
    SimFixture sim(o);
    ASSERT_TRUE(sim.started()) << sim.error();
    // Two deposits of 1. before holds the file after the first; change holds the bytes the second
    // appended, the document line and then the state line.
    ASSERT_EQ(sim.Post("/MoneyPlacement", kDepositBody).code(), 0);
    before = ReadAll(file.path);
    ASSERT_EQ(sim.Post("/MoneyPlacement", kDepositBody).code(), 0);
    change = ReadAll(file.path).substr(before.size());
  }
  // Without a line break, find gives npos, and npos + 1 wraps to 0, which the next assertion
  // catches.
  const size_t document_end = change.find('\n') + 1;  // the cash movement's line
  ASSERT_GT(document_end, 0u);
  ASSERT_EQ(change.back(), '\n');
  // Four cuts of the append: after the document line, 20 bytes into the state line, before the
  // state line's final break, and half-way into the document line.
  const struct {
    const char* name;
    std::string tail;
  } cases[] = {
      {"the document without the state", change.substr(0, document_end)},
      {"the state line cut short", change.substr(0, document_end + 20)},
      {"the state line without its line break", change.substr(0, change.size() - 1)},
      {"the document line cut short", change.substr(0, document_end / 2)},
  };
  for (const auto& c : cases) {
    // WriteAll truncates, so each case starts again from the file after the first deposit, and the
    // deposit made in the previous case is gone.
    WriteAll(file.path, before + c.tail);
    {
      SimFixture sim(o);
      ASSERT_TRUE(sim.started()) << c.name << ": " << sim.error();
      const Kept k = KeptBy(sim);
      // Every cut must read as the first deposit only: cash 1 and one movement.
      EXPECT_DOUBLE_EQ(k.cash, 1.0) << c.name;
      EXPECT_EQ(k.placements, 1) << c.name;
      ASSERT_EQ(sim.Post("/MoneyPlacement", kDepositBody).code(), 0) << c.name;
    }
    SimFixture restarted(o);
    ASSERT_TRUE(restarted.started()) << c.name << ": " << restarted.error();
    const Kept k = KeptBy(restarted);
    // The deposit written after the remains must bring both values to exactly 2; a third movement
    // would mean the cut change was read.
    EXPECT_DOUBLE_EQ(k.cash, 2.0) << c.name;
    EXPECT_EQ(k.placements, 2) << c.name << ": the remains of the cut change came back";
  }
}

// The data file the earlier version wrote: the state first, then the documents.
TEST(SimDataFile, TheEarlierVersionsFileIsReadAndConvertedAtTheFirstChange) {
  const TempDataFile file("format-2.json");
  const ServerOptions o = WithDataFile(file.path);
  // The earlier format's file is built from the demo state with an open shift dated at the test
  // clock's now, a cash of 500 hundredths and one deposit in its journal line.
  State earlier = MakeDemoState("1234");
  Register& r = earlier.registers[0];
  r.shift_open = true;
  r.shift_open_date = ToDays(ToLocal(TestClock().clock()()));
  r.shift_document_number = 2;
  r.cash_sum = 500;
  r.placements_total[sim::kDeposit] = 1;
  const PlacementEntry placement{1, 1, sim::kDeposit, 500, r.shift_open_date, 2};
  WriteEarlierDataFile(file.path, earlier,
                       {"{\"register\":1,\"placement\":" + json::ToText(placement) + "}"});
  {
    SimFixture sim(o);
    ASSERT_TRUE(sim.started()) << sim.error();
    // Before any change, the earlier file gives its one movement.
    EXPECT_EQ(KeptBy(sim).placements, 1);
    ASSERT_EQ(sim.Post("/MoneyPlacement", kDepositBody).code(), 0);
    // The first change rewrites the file in the current format.
    EXPECT_EQ(ReadAll(file.path).rfind("{\"format\":3}\n", 0), 0u);
  }
  SimFixture restarted(o);
  ASSERT_TRUE(restarted.started()) << restarted.error();
  const Kept k = KeptBy(restarted);
  // 6.0 is the earlier 5 plus the new deposit of 1, so both the converted state and the change
  // survived.
  EXPECT_DOUBLE_EQ(k.cash, 6.0);
  EXPECT_EQ(k.placements, 2);
}

// Whatever stands beside or in place of the data file, the service writes the
// file itself, readable by its owner only, and nothing through a link.
TEST(SimDataFile, TheFileIsTheOwnersAndNeverWrittenThroughALink) {
  // The victim lies in the temp folder and carries the process id, so runs at the same time do not
  // share it.
  const std::string victim =
      (fs::temp_directory_path() / ("fiscora-sim-victim-" + std::to_string(getpid()))).string();
  struct Case {
    const char* name;
    // Prepares the folder; the service then starts and makes a change.
    std::function<void(const std::string& path)> plant;
  };
  const Case cases[] = {
      {"no data file yet", [](const std::string&) {}},
      {"the earlier version's file, readable by all",
       [](const std::string& path) {
         WriteEarlierDataFile(path, MakeDemoState("1234"));
         fs::permissions(path, fs::perms(0644));
       }},
      {"a link under the temporary name to someone's file",
       [&](const std::string& path) {
         WriteEarlierDataFile(path, MakeDemoState("1234"));
         WriteAll(victim, "someone's");
         fs::create_symlink(victim, path + ".tmp");
       }},
      {"a link under the temporary name to a file not there yet",
       [&](const std::string& path) {
         WriteEarlierDataFile(path, MakeDemoState("1234"));
         fs::create_symlink(victim, path + ".tmp");
       }},
      {"a link in place of the data file",
       [&](const std::string& path) {
         WriteEarlierDataFile(victim, MakeDemoState("1234"));
         fs::create_symlink(victim, path);
       }},
  };
  for (const Case& c : cases) {
    const TempDataFile file("owner.json");
    std::error_code ignored;
    // The previous case's victim is removed first, and the error_code form keeps a missing one
    // from throwing. Its existence and text are recorded after planting, for comparison once the
    // service has run.
    fs::remove(victim, ignored);
    c.plant(file.path);
    const bool victim_existed = fs::exists(victim);
    const std::string victim_text = victim_existed ? ReadAll(victim) : "";
    {
      SimFixture sim(WithDataFile(file.path));
      ASSERT_TRUE(sim.started()) << c.name << ": " << sim.error();
      EXPECT_EQ(sim.Post("/MoneyPlacement", kDepositBody).code(), 0) << c.name;
    }
    // symlink_status does not follow links, so a link left in place of the data file would show as
    // a symlink, not as a regular file.
    const auto status = fs::symlink_status(file.path);
    EXPECT_EQ(status.type(), fs::file_type::regular) << c.name;
    // Masking with perms::all compares only the permission bits. They must be exactly owner read
    // and write, 0600, even for the file planted as 0644.
    EXPECT_EQ(status.permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << c.name;
    // The victim must neither appear, vanish nor change: nothing was written through either link.
    EXPECT_EQ(fs::exists(victim), victim_existed) << c.name;
    if (victim_existed) {
      EXPECT_EQ(ReadAll(victim), victim_text) << c.name;
    }
    SimFixture restarted(WithDataFile(file.path));
    ASSERT_TRUE(restarted.started()) << c.name << ": " << restarted.error();
    // A cash of 1.0 after the restart shows the deposit was kept in the file the service wrote.
    EXPECT_DOUBLE_EQ(KeptBy(restarted).cash, 1.0) << c.name;
  }
  std::error_code ignored;
  // Removes the victim left by the last case; the error_code form ignores its absence.
  fs::remove(victim, ignored);
}

}  // namespace
}  // namespace fiscora::sim::test
