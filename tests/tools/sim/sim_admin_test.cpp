// Registers, fiscal data operators, printers, factory numbers and operators.

#include <gtest/gtest.h>

#include "model/date_time.h"
#include "model/fiscora_types.h"
#include "model/json_mapping.h"
#include "sim_state.h"
#include "support/sim_test_client.h"

namespace fiscora::sim::test {
namespace {

// Fresh demo state per test, so ids and counts start from the seeded three registers and three
// operators.
class SimAdmin : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sim.started()) << sim.error(); }

  // Each listed object goes through the same AssignFromJSON the client uses. The status EXPECT
  // reports a failed list wherever the helper is called.
  std::vector<TKKMObject> Registers() const {
    const Reply r = sim.Admin("/GetKKMList");
    EXPECT_EQ(r.status, 200);
    std::vector<TKKMObject> out;
    for (const Json& j : r.data()) {
      TKKMObject k;
      k.AssignFromJSON(j);
      out.push_back(k);
    }
    return out;
  }

  // Returns a pointer into `regs`, valid only while that vector lives, or nullptr if no register
  // has this fiscal data operator id.
  const TKKMObject* Find(const std::vector<TKKMObject>& regs, uint32_t ofd_id) const {
    for (const auto& k : regs) {
      if (k.ofd_id == ofd_id) return &k;
    }
    return nullptr;
  }

  SimFixture sim{TestOptions()};
};

TEST_F(SimAdmin, DemoDataListsRegistersOperatorsAndPrinters) {
  const auto regs = Registers();
  // The seeded demo state has exactly three registers, all with closed shifts and shift number 1.
  ASSERT_EQ(regs.size(), 3u);
  int without_reg_info = 0;
  for (const auto& k : regs) {
    EXPECT_NE(k.id, 0);
    EXPECT_NE(k.ofd_id, 0u);
    EXPECT_FALSE(k.ofd_uid.empty());
    // Lists always show a token of 0. The stored token is only visible through the service's own
    // snapshot.
    EXPECT_EQ(k.ofd_token, 0u) << "tokens are not handed out";
    EXPECT_EQ(k.get_shift_state(), TShiftState::ssClosed);
    EXPECT_EQ(k.get_fr_shift_number(), 1);
    if (!k.reg_info) {
      ++without_reg_info;
      continue;
    }
    EXPECT_EQ(k.reg_info->org.inn.size(), 12u);
    EXPECT_EQ(k.reg_info->kkm.fns_kkm_id.size(), 12u);
    EXPECT_FALSE(k.reg_info->pos.address.empty());
    EXPECT_NE(k.manufacture_date().value, 0.0) << k.get_vendor_id();
  }
  // Exactly one demo register is unregistered, so code that reads reg_info must handle its
  // absence.
  EXPECT_EQ(without_reg_info, 1);

  const Reply ofds = sim.Admin("/GetOFDList");
  ASSERT_EQ(ofds.status, 200);
  ASSERT_EQ(ofds.data().size(), 2u);
  for (const Json& o : ofds.data()) {
    const auto rec = json::FromJson<TOfdRecord>(o);
    EXPECT_FALSE(rec.uid.empty());
    EXPECT_FALSE(rec.name.empty());
    EXPECT_FALSE(rec.consumerAddress.empty());
  }

  const Reply printers = sim.Admin("/GetPrinterList");
  EXPECT_EQ(printers.code(), 0);
  ASSERT_EQ(printers.data().size(), 2u);
  EXPECT_FALSE(json::FromJson<TPrinterEntity>(printers.data()[0]).name.empty());

  const Reply ops = sim.Admin("/GetOperatorList");
  ASSERT_EQ(ops.data().size(), 3u);
  std::vector<std::string> pins;
  for (const Json& o : ops.data()) pins.push_back(json::FromJson<TKKMOperator>(o).access_pin);
  // The seeded operators in list order. "1234" is the administrator PIN the demo state was seeded
  // with.
  EXPECT_EQ(pins, (std::vector<std::string>{"1234", "1111", "2222"}));
}

TEST_F(SimAdmin, VendorIdsCarryThePrefixAndTheirManufactureDate) {
  const auto ofds = sim.Admin("/GetOFDList").data();
  const auto first = json::FromJson<TOfdRecord>(ofds[0]);
  const Reply a = sim.Admin("/GetVendorId", Json{{"ofd_uid", first.uid}});
  const Reply b = sim.Admin("/GetVendorId", Json{{"ofd_uid", first.uid}});
  ASSERT_EQ(a.status, 200);
  const std::string id = a.data().at("vendor_id").get<std::string>();
  // Only the first five characters of the prefix are used.
  EXPECT_EQ(id.substr(0, 5), first.vendorIdPrefix.substr(0, 5));
  // The date the service states is the date the register derives from the number,
  // and both are the moment it was issued (the test clock).
  const DateTime stated = json::ReadDateTime(a.data(), "manufacture_date");
  // The stated date and the one decoded from the number must agree to 1e-9, so the number carries
  // its own date.
  EXPECT_NEAR(stated.value, ManufactureDateOf(id).value, 1e-9);
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(stated, y, mo, d, h, mi, s, ms);
  // The expected date is the one the test clock is fixed to.
  EXPECT_EQ(y, 2026);
  EXPECT_EQ(mo, 3);
  EXPECT_EQ(d, 2);
  // Two numbers issued in the same millisecond still differ.
  EXPECT_NE(b.data().at("vendor_id"), a.data().at("vendor_id"));

  // A prefix shorter than five characters is padded.
  const auto second = json::FromJson<TOfdRecord>(ofds[1]);
  // The second operator's prefix is shorter than five, so it exercises padding: for example, a
  // prefix "AB" would give "AB000".
  ASSERT_LT(second.vendorIdPrefix.size(), 5u);
  const std::string padded =
      sim.Admin("/GetVendorId", Json{{"ofd_uid", second.uid}}).data().at("vendor_id");
  EXPECT_EQ(padded.substr(0, 5),
            second.vendorIdPrefix + std::string(5 - second.vendorIdPrefix.size(), '0'));

  // An unknown uid is refused before any number is issued.
  const Reply bad = sim.Admin("/GetVendorId", Json{{"ofd_uid", "nope"}});
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.code(), rc_invalid_ofd_uid);
  EXPECT_EQ(bad.text(), "invalid_ofd_uid");
}

TEST_F(SimAdmin, SaveCreatesUpdatesAndDeletesRegisters) {
  // Uses the second operator, whose short prefix shows in the vendor id checked below.
  const std::string uid = json::FromJson<TOfdRecord>(sim.Admin("/GetOFDList").data()[1]).uid;

  // A new register the way the configurator sends it: an empty object with the
  // chosen operator and the editor's fields.
  TKKMObject fresh;
  fresh.ofd_uid = uid;
  fresh.local_name = "Касса на складе";
  fresh.ofd_token = 5551234;
  fresh.printer = TPrinterEntity{2, "Системный принтер", TPrinterType::ptSystem};
  const Reply saved = sim.Admin("/SaveKKM", fresh.AsJSONObject());
  ASSERT_EQ(saved.status, 200) << saved.text();
  ASSERT_EQ(saved.code(), 0);
  TKKMObject stored;
  stored.AssignFromJSON(saved.data());
  // The demo state holds ids 1 to 3, so the new register gets 4.
  EXPECT_EQ(stored.id, 4);
  EXPECT_NE(stored.ofd_id, 0u);
  EXPECT_EQ(stored.get_vendor_id().substr(0, 4), "DALA");
  // A non-zero token on save registers the new register.
  ASSERT_TRUE(stored.reg_info.has_value()) << "a register with a token is registered";
  EXPECT_EQ(stored.reg_info->kkm.serial_number, stored.get_vendor_id());
  EXPECT_EQ(Registers().size(), 4u);

  // Update: the configurator sends the listed object back with edits; a token
  // of 0 keeps the stored one, the counters stay the service's.
  Json edit = saved.data();
  edit["local_name"] = "Склад";
  // The sent cash sum is ignored, since the counters are the service's, as the 0 read back below
  // shows.
  edit["cash_sum"] = 999999;
  edit["ofd_token"] = 0;
  const Reply updated = sim.Admin("/SaveKKM", edit);
  ASSERT_EQ(updated.code(), 0) << updated.text();
  const auto regs = Registers();
  const TKKMObject* k = Find(regs, stored.ofd_id);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->local_name, "Склад");
  EXPECT_EQ(k->get_cash_sum(), 0);
  // Lists hide tokens, so the kept token is read from the service's state. The new register is
  // last there.
  EXPECT_EQ(sim.server().service().Snapshot().registers.back().ofd_token, 5551234u);

  // Refusals.
  Json clash = edit;
  // 100101 belongs to a demo register, so taking it for this one is refused.
  clash["ofd_id"] = 100101;
  EXPECT_EQ(sim.Admin("/SaveKKM", clash).code(), rc_kkm_ofd_id_is_already_in_use);
  TKKMObject orphan;
  orphan.ofd_uid = "unknown";
  EXPECT_EQ(sim.Admin("/SaveKKM", orphan.AsJSONObject()).code(), rc_invalid_ofd_uid);
  Json missing = edit;
  // An id that was never stored cannot be updated.
  missing["id"] = 77;
  EXPECT_EQ(sim.Admin("/SaveKKM", missing).code(), rc_kkm_save_error);

  // Delete, then deleting again fails.
  EXPECT_EQ(sim.Admin("/DeleteKKM", updated.data()).code(), 0);
  EXPECT_EQ(Find(Registers(), stored.ofd_id), nullptr);
  // A register already deleted cannot be deleted again. The refusal is a 400.
  const Reply again = sim.Admin("/DeleteKKM", updated.data());
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(again.code(), rc_kkm_delete_error);
}

TEST(SimAdminTexts, NamesAndCustomDataThatLookLikeDatesAreKeptAsSentAlsoAfterARestart) {
  // Both service runs below use this one data file, so the second reads what the first wrote.
  const TempDataFile file("texts.json");
  // Exact byte fragments expected in the answer bodies. They are matched as raw text, so any date
  // or time conversion on the way in, out or through the file would show.
  const std::vector<std::string> sent = {
      R"("name":"12:30:00")", R"("local_name":"2026-12-31T23:00:00Z")",
      R"("custom_data":{"at":"12:30:00","on":"2024-08-01","list":["2026-12-31T23:00:00+05:00"]})"};
  {
    // The scope ends this service before the restart, so its data is written and the file is free.
    SimFixture sim(WithDataFile(file.path));
    ASSERT_TRUE(sim.started()) << sim.error();
    TKKMOperator op;
    op.name = "12:30:00";
    op.access_pin = "3333";
    op.role = TKKMOperatorRole::lrCashier;
    const Reply saved = sim.Admin("/SaveOperator", json::ToJson(op));
    ASSERT_EQ(saved.code(), 0) << saved.text();
    EXPECT_NE(saved.body.find(sent[0]), std::string::npos) << saved.body;

    Json kkm = Json::object();
    kkm["ofd_uid"] = json::FromJson<TOfdRecord>(sim.Admin("/GetOFDList").data()[0]).uid;
    kkm["local_name"] = "2026-12-31T23:00:00Z";
    // DateTexts::Keep stops this test's own parse from turning the texts into dates. The substr
    // drops the key and keeps the object.
    kkm["custom_data"] = json::parse(sent[2].substr(sent[2].find('{')), json::DateTexts::Keep);
    const Reply stored = sim.Admin("/SaveKKM", kkm);
    ASSERT_EQ(stored.code(), 0) << stored.text();
    EXPECT_NE(stored.body.find(sent[1]), std::string::npos) << stored.body;
    EXPECT_NE(stored.body.find(sent[2]), std::string::npos) << stored.body;
  }
  // A new service on the same file: the texts must survive being stored and loaded.
  SimFixture restarted(WithDataFile(file.path));
  ASSERT_TRUE(restarted.started()) << restarted.error();
  const std::string operators = restarted.Admin("/GetOperatorList").body;
  const std::string registers = restarted.Admin("/GetKKMList").body;
  EXPECT_NE(operators.find(sent[0]), std::string::npos) << operators;
  EXPECT_NE(registers.find(sent[1]), std::string::npos);
  EXPECT_NE(registers.find(sent[2]), std::string::npos);
}

TEST_F(SimAdmin, ARegisterWithAnOpenShiftIsNotDeleted) {
  // A money placement opens the register's shift, which the deletion below must refuse.
  const Reply deposit =
      sim.Post("/MoneyPlacement",
               Json{{"kkm_ofd_id", 100101}, {"pin", "1111"}, {"operation", 0}, {"sum", 500}});
  ASSERT_EQ(deposit.code(), 0) << deposit.text();
  const Json reg = sim.Admin("/GetKKMList").data()[0];
  EXPECT_EQ(sim.Admin("/DeleteKKM", reg).code(), rc_kkm_shift_is_not_closed);
  // The refused deletion left all three registers in place.
  EXPECT_EQ(Registers().size(), 3u);
}

TEST_F(SimAdmin, OperatorsAreSavedWithIdsAndCheckedPins) {
  TKKMOperator op;
  op.name = "Динара Ахметова";
  op.access_pin = "3333";
  op.role = TKKMOperatorRole::lrCashier;
  const Reply saved = sim.Admin("/SaveOperator", json::ToJson(op));
  ASSERT_EQ(saved.status, 200) << saved.text();
  const auto stored = json::FromJson<TKKMOperator>(saved.data());
  // The demo state has operators 1 to 3, so the new one gets 4.
  EXPECT_EQ(stored.id, 4);
  EXPECT_EQ(stored.name, op.name);

  // The new cashier can work at once.
  const Json deposit{{"kkm_ofd_id", 100101}, {"pin", "3333"}, {"operation", 0}, {"sum", 10}};
  // No restart or reload is needed before the new PIN is accepted.
  EXPECT_EQ(sim.Post("/MoneyPlacement", deposit).code(), 0);

  struct Case {
    const char* what;
    int32_t id;
    const char* name;
    const char* pin;
    TKKMOperatorRole role;
    int code;
  };
  // Each case breaks one rule and must be refused with 400 and its own code: a PIN already used,
  // too short, with letters, no role, a blank name, an id not stored.
  const Case refused[] = {
      {"pin of another operator", 0, "X", "1111", TKKMOperatorRole::lrCashier,
       rc_access_code_already_used},
      {"pin too short", 0, "X", "12", TKKMOperatorRole::lrCashier, rc_access_code_incorrect},
      {"pin with letters", 0, "X", "12ab", TKKMOperatorRole::lrCashier, rc_access_code_incorrect},
      {"no role", 0, "X", "4444", TKKMOperatorRole::lrUnknown, rc_invalid_operator_role},
      {"no name", 0, " ", "4444", TKKMOperatorRole::lrCashier, rc_invalid_fields},
      {"unknown id", 99, "X", "4444", TKKMOperatorRole::lrCashier, rc_invalid_operator_code},
  };
  for (const auto& c : refused) {
    TKKMOperator bad;
    bad.id = c.id;
    bad.name = c.name;
    bad.access_pin = c.pin;
    bad.role = c.role;
    const Reply r = sim.Admin("/SaveOperator", json::ToJson(bad));
    EXPECT_EQ(r.status, 400) << c.what;
    EXPECT_EQ(r.code(), c.code) << c.what;
  }

  // Update keeps the id and may keep its own PIN.
  TKKMOperator renamed = stored;
  // The PIN "3333" is unchanged and is not taken as a clash with the operator's own stored PIN.
  renamed.name = "Динара А.";
  const Reply updated = sim.Admin("/SaveOperator", json::ToJson(renamed));
  ASSERT_EQ(updated.code(), 0) << updated.text();
  EXPECT_EQ(json::FromJson<TKKMOperator>(updated.data()).id, 4);
  EXPECT_EQ(sim.Admin("/GetOperatorList").data().size(), 4u);

  EXPECT_EQ(sim.Admin("/DeleteOperator", json::ToJson(renamed)).code(), 0);
  EXPECT_EQ(sim.Admin("/GetOperatorList").data().size(), 3u);
  // The deleted operator's PIN is no longer accepted.
  EXPECT_EQ(sim.Post("/MoneyPlacement", deposit).code(), rc_invalid_access_code);
  EXPECT_EQ(sim.Admin("/DeleteOperator", json::ToJson(renamed)).code(), rc_invalid_operator_code);
  // An operator that was never saved (id 0).
  EXPECT_EQ(sim.Admin("/DeleteOperator", json::ToJson(TKKMOperator{})).code(),
            rc_invalid_operator_code);
}

TEST_F(SimAdmin, AnOperatorBoundToRegistersWorksOnlyThere) {
  TKKMOperator op;
  op.name = "Кафе";
  op.access_pin = "5555";
  op.role = TKKMOperatorRole::lrCashier;
  // Binding 2 is the register whose fiscal data operator id is 100102, as the accepted deposit
  // below shows.
  op.kkm_bindings = {2};
  ASSERT_EQ(sim.Admin("/SaveOperator", json::ToJson(op)).code(), 0);
  Json deposit{{"kkm_ofd_id", 100102}, {"pin", "5555"}, {"operation", 0}, {"sum", 10}};
  EXPECT_EQ(sim.Post("/MoneyPlacement", deposit).code(), 0);
  deposit["kkm_ofd_id"] = 100101;
  const Reply denied = sim.Post("/MoneyPlacement", deposit);
  // A known PIN on an unbound register is refused with its own code, not as a wrong PIN.
  EXPECT_EQ(denied.status, 403);
  EXPECT_EQ(denied.code(), rc_kkm_access_denied);

  // A new PIN keeps the PIN-clash rule out of the way, so only the binding to the unknown register
  // 42 causes the refusal.
  op.access_pin = "5556";
  op.kkm_bindings = {42};
  EXPECT_EQ(sim.Admin("/SaveOperator", json::ToJson(op)).code(), rc_kkm_invalid_bindings);
}

// An operator bound to a register that is deleted stays bound to nothing: the
// register's id is never given to another register, whether the new one is made
// in the same run, after a restart, or after the register was deleted by an
// earlier version of the service, whose data file did not keep the highest id.
TEST(SimRegisterIds, ADeletedRegistersIdIsNeverGivenAgain) {
  // Where the deletion happened: in the same service run, before a restart, or in a data file
  // written without the highest register id.
  enum class Deleted { kThisRun, kBeforeARestart, kByAnEarlierVersion };
  const struct {
    const char* name;
    Deleted when;
  } cases[] = {
      {"deleted in this run", Deleted::kThisRun},
      {"deleted before a restart", Deleted::kBeforeARestart},
      {"deleted by an earlier version", Deleted::kByAnEarlierVersion},
  };
  TKKMOperator bound;
  bound.name = "Склад";
  bound.access_pin = "6666";
  bound.role = TKKMOperatorRole::lrCashier;
  // Saves a register with only an operator uid and a name, and returns it as stored, with the id
  // the service gave it.
  const auto new_register = [](const SimFixture& sim) {
    TKKMObject fresh;
    fresh.ofd_uid = json::FromJson<TOfdRecord>(sim.Admin("/GetOFDList").data()[0]).uid;
    fresh.local_name = "Склад";
    TKKMObject stored;
    stored.AssignFromJSON(sim.Admin("/SaveKKM", fresh.AsJSONObject()).data());
    return stored;
  };
  for (const auto& c : cases) {
    // Each case gets its own data file, so no state passes from one case to the next.
    const TempDataFile file(std::string("ids-") + std::to_string(static_cast<int>(c.when)));
    const ServerOptions o = WithDataFile(file.path);
    // 4 is the id the earlier-format file's operator is bound to. The other cases overwrite it
    // with the id actually deleted.
    int32_t deleted_id = 4;
    if (c.when == Deleted::kByAnEarlierVersion) {
      // Register 4 is gone; the operator bound to it remains.
      State earlier = MakeDemoState("1234");
      // A zero highest id stands for a file that did not keep it. The service must still not hand
      // out 4, which the bound operator refers to.
      earlier.last_register_id = 0;
      OperatorInfo op{4, bound.name, bound.access_pin, kRoleCashier, 0, "", {4}};
      earlier.operators.push_back(op);
      WriteEarlierDataFile(file.path, earlier);
    } else {
      SimFixture sim(o);
      ASSERT_TRUE(sim.started()) << sim.error();
      const TKKMObject doomed = new_register(sim);
      deleted_id = doomed.id;
      bound.kkm_bindings = {static_cast<uint32_t>(deleted_id)};
      ASSERT_EQ(sim.Admin("/SaveOperator", json::ToJson(bound)).code(), 0) << c.name;
      ASSERT_EQ(sim.Admin("/DeleteKKM", doomed.AsJSONObject()).code(), 0) << c.name;
      // The same run checks the next id at once and skips the restart below.
      if (c.when == Deleted::kThisRun) {
        const TKKMObject next = new_register(sim);
        EXPECT_NE(next.id, deleted_id) << c.name;
        const Json deposit{
            {"kkm_ofd_id", next.ofd_id}, {"pin", "6666"}, {"operation", 0}, {"sum", 10}};
        // The new register is not the bound one, so the operator is refused there.
        EXPECT_EQ(sim.Post("/MoneyPlacement", deposit).code(), rc_kkm_access_denied) << c.name;
        continue;
      }
    }
    // A new service on the same file, so the next id comes from loaded state.
    SimFixture sim(o);
    ASSERT_TRUE(sim.started()) << sim.error();
    const TKKMObject next = new_register(sim);
    EXPECT_NE(next.id, deleted_id) << c.name;
    const Json deposit{{"kkm_ofd_id", next.ofd_id}, {"pin", "6666"}, {"operation", 0}, {"sum", 10}};
    // A reused id would silently give the bound operator access to the new register. The refusal
    // shows that did not happen.
    EXPECT_EQ(sim.Post("/MoneyPlacement", deposit).code(), rc_kkm_access_denied) << c.name;
  }
}

}  // namespace
}  // namespace fiscora::sim::test
