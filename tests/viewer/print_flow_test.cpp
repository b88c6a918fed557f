/*
 * Drives TPrinterFlow through a fake window, a fake message service, a Bluetooth double and
 * emulated USB and network printers. Each case checks what the user sees, what is logged and which
 * bytes reach the printer. Both fakes append to one shared events list, so overlays, messages and
 * list drops can be compared in the order the flow made them. The fake panel queues print jobs and
 * runs them only when a test calls FinishJob, so a test can check the busy state while a job is
 * out. The flow is built on first use, after a test has adjusted the printer sources, and log
 * entries are read back from the default log file under a temporary data folder.
 */
#include "viewer/print_flow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "bluetooth_double.h"
#include "log/log_writer.h"
#include "support/loopback.h"
#include "support/printer_emulator.h"

namespace fiscora {
namespace {

using namespace std::chrono_literals;
using testing::TBluetoothState;
using testing::TPipePrinter;
using testing::TTcpPrinter;
using testing::TTempFolder;

// The exact text the flow shows when no printer can be resolved; tests compare it after an
// "information: " prefix.
const char kChoosePrinter[] = "Выберите принтер перед отправкой документа на печать.";

// The window side of the flow, recording what the user would see in order.
struct TFakePanel : IPrinterPanel {
  // Shared with TFakeMessages, so both fakes record into one list in the order the flow calls
  // them.
  std::vector<std::string>& Events;
  std::vector<TPrinterEntry> List;
  // -1 means no selection, which is how SetPrinters and the tests treat it.
  int Chosen = -1;
  std::string Typed;
  // The same eight bytes BitmapToPrinterBytes gives for an empty bitmap; the Bluetooth print test
  // checks that the printer receives exactly this vector.
  std::vector<uint8_t> Bytes{0x1B, 0x33, 0x18, 0x1B, 0x33, 0x1E, 0x0A, 0x0A};
  // Jobs are queued here rather than run, so a test decides when the work and its completion
  // happen and can probe the flow in between.
  std::vector<std::pair<std::function<std::optional<TPrintError>()>,
                        std::function<void(const std::optional<TPrintError>&)>>>
      Jobs;

  explicit TFakePanel(std::vector<std::string>& events) : Events(events) {}
  void ShowWait(bool visible) override { Events.push_back(visible ? "wait on" : "wait off"); }
  std::vector<TPrinterEntry> Printers() const override { return List; }
  int ChosenPrinter() const override { return Chosen; }
  std::string TypedPrinter() const override { return Typed; }
  // Typed follows the chosen entry's caption, or is cleared when nothing is chosen, the way a
  // combo box's text follows its selection after its items are replaced.
  void SetPrinters(const std::vector<TPrinterEntry>& printers, int chosen) override {
    List = printers;
    Chosen = chosen;
    Typed = chosen >= 0 ? printers[static_cast<size_t>(chosen)].Caption : "";
  }
  void DropDownPrinters() override { Events.push_back("drop down"); }
  std::vector<uint8_t> DocumentPrinterBytes() const override { return Bytes; }
  void RunPrintJob(std::function<std::optional<TPrintError>()> job,
                   std::function<void(const std::optional<TPrintError>&)> done) override {
    Jobs.emplace_back(std::move(job), std::move(done));
  }
  // Runs the oldest job on a thread of its own, then its completion here.
  void FinishJob() {
    // An ASSERT in a void function returns at once, so an empty queue fails the test without
    // touching Jobs.
    ASSERT_FALSE(Jobs.empty());
    auto [job, done] = std::move(Jobs.front());
    Jobs.erase(Jobs.begin());
    std::optional<TPrintError> outcome;
    // join waits for the job to finish before done runs, so the completion runs back on the test
    // thread with outcome already set.
    std::thread([&] { outcome = job(); }).join();
    done(outcome);
  }
  // Captions in list order, which is the form every list check compares.
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (const TPrinterEntry& e : List) out.push_back(e.Caption);
    return out;
  }
};

struct TFakeMessages : IMessageService {
  std::vector<std::string>& Events;
  // Holds the close callback of the last information message until Close runs it.
  std::function<void()> OnClose;
  explicit TFakeMessages(std::vector<std::string>& events) : Events(events) {}
  void ShowMessage(const std::string& text) override { Events.push_back("message: " + text); }
  void ShowInformation(const std::string& text, std::function<void()> onClose) override {
    Events.push_back("information: " + text);
    OnClose = std::move(onClose);
  }
  void ShowConfirmation(const std::string& text, std::function<void(bool)>) override {
    Events.push_back("confirmation: " + text);  // printing asks nothing: left unanswered
  }
  void Close() {
    // Moved out and cleared before the call, so a callback that shows another information message
    // can store a fresh OnClose; the ASSERT fails when no information message is waiting.
    auto onClose = std::move(OnClose);
    OnClose = nullptr;
    ASSERT_TRUE(onClose);
    onClose();
  }
};

// The address ends in "0" followed by n, so n must be a single digit: n = 1 gives
// "00:11:22:33:44:01", which the Bluetooth print test expects.
TBluetoothDevice Device(const std::string& name, int n) {
  return {name, "00:11:22:33:44:0" + std::to_string(n)};
}

// A Bluetooth list entry whose caption is the device name and whose address matches Device(name,
// n), with port 0.
TPrinterEntry BluetoothEntry(const std::string& name, int n) {
  return {TPrinterKind::Bluetooth, name, Device(name, n).Address, 0};
}

class PrintFlowTest : public ::testing::Test {
 protected:
  // Points the data folder into the temporary folder and picks the daily log file again, so
  // entries land under Ornek/LOGS, which Log() checks. The USB info folder is never created, so
  // USB captions carry only the device path.
  void SetUp() override {
    SetDataFolderForTesting(dir.File("Ornek"));
    UseDailyDefaultLogFile();
    std::filesystem::create_directories(usb);
    sources.CreateBluetooth = testing::BluetoothDoubleFactory(bluetooth);
    sources.UsbDeviceFolder = usb;
    sources.UsbInfoFolder = dir.File("no-info");
  }
  // Resets the data folder and log file so later tests stop using this test's temporary folder.
  void TearDown() override {
    SetDataFolderForTesting("");
    UseDailyDefaultLogFile();
  }
  TPrinterFlow& Flow() {
    // Built on first call, so a test can first change sources, for example by clearing
    // CreateBluetooth.
    if (!flow) flow = std::make_unique<TPrinterFlow>(panel, messages, sources);
    return *flow;
  }
  // The texts of the default log file's entries so far, without time stamps;
  // each is taken off, so the next call returns only newer ones.
  std::vector<std::string> Log() {
    const std::string file = GetDefaultLogFile();
    // The prefix check makes sure the log being read belongs to this test's data folder.
    EXPECT_EQ(file.rfind(dir.File("Ornek/LOGS/"), 0), 0u) << file;
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::vector<std::string> entries;
    size_t pos = 0;
    while (pos < text.size()) {
      // When no "\r\n" is left, end is npos and substr takes the rest, so a last line without a
      // terminator is still read.
      const size_t end = text.find("\r\n", pos);
      const std::string line = text.substr(pos, end - pos);
      pos = end == std::string::npos ? text.size() : end + 2;
      // "[YYYY-MM-DD hh:nn:ss.zzz]: text"
      EXPECT_TRUE(line.size() > 27 && line[0] == '[' && line.compare(24, 3, "]: ") == 0) << line;
      // The bracketed stamp is 24 characters, and "]: " sits at indexes 24 to 26, so the text
      // starts at index 27.
      entries.push_back(line.substr(27));
    }
    // seen counts the entries already returned, so only newer ones are handed back.
    std::vector<std::string> fresh(entries.begin() + static_cast<long>(seen), entries.end());
    seen = entries.size();
    return fresh;
  }
  // Returns and clears the shared events, so each check sees only what happened since the previous
  // call.
  std::vector<std::string> TakeEvents() { return std::exchange(events, {}); }

  // Declaration order matters: dir comes before usb, which is built from dir.File, and events
  // comes before panel and messages, which keep references to it.
  TTempFolder dir;
  std::string usb = dir.File("usb");
  std::shared_ptr<TBluetoothState> bluetooth = std::make_shared<TBluetoothState>();
  std::vector<std::string> events;
  TFakePanel panel{events};
  TFakeMessages messages{events};
  TPrinterSources sources;
  std::unique_ptr<TPrinterFlow> flow;
  size_t seen = 0;
};

using Lines = std::vector<std::string>;

TEST_F(PrintFlowTest, AfterShowWithAnAdapterEnablesItAndListsNamedPairedDevicesAndUsbPrinters) {
  TPipePrinter usbPrinter(usb + "/lp0");
  bluetooth->Paired = {Device("MPT-II", 1), Device("", 2), Device("Printer 58", 3)};
  Flow().AfterFormShow();
  // The adapter starts disabled and is enabled during the first show, so the two Enabled reads log
  // False, then True.
  EXPECT_EQ(Log(), (Lines{"AfterFormShow", "TBluetooth.Create", "btBluetooth.Enabled[1] = False",
                          "btBluetooth.Enabled[2] = True",
                          "btBluetooth.CurrentAdapter assigned, enumerating: 3",
                          "AfterFormShow: all done"}));
  // All three paired devices are enumerated, yet the unnamed one gets no entry; the USB printer
  // follows the Bluetooth names.
  EXPECT_EQ(panel.Captions(), (Lines{"MPT-II", "Printer 58", "USB: " + usb + "/lp0"}));
  EXPECT_EQ(panel.Chosen, -1);
  EXPECT_TRUE(TakeEvents().empty());  // nothing shown to the user

  // A search adds a device nearby; showing again lists the paired ones anew,
  // keeping the chosen printer chosen.
  Flow().btnRefreshBTDeviceListClick();
  bluetooth->OnEnd({Device("Nearby", 4), Device("MPT-II", 1)});
  panel.Chosen = 1;  // MPT-II
  // Discards the search's log lines so the next check sees only the second show.
  Log();
  Flow().AfterFormShow();
  EXPECT_EQ(
      Log(),
      (Lines{"AfterFormShow", "btBluetooth.Enabled[1] = True", "btBluetooth.Enabled[2] = True",
             "btBluetooth.CurrentAdapter assigned, enumerating: 3", "AfterFormShow: all done"}));
  EXPECT_EQ(panel.Captions(), (Lines{"MPT-II", "Printer 58", "USB: " + usb + "/lp0"}));
  // MPT-II was at index 1 in the search result and is at index 0 among the paired devices, so the
  // choice follows the entry rather than its index.
  EXPECT_EQ(panel.Chosen, 0);
  // One Bluetooth object serves both shows and the search in between.
  EXPECT_EQ(bluetooth->Created, 1);
}

TEST_F(PrintFlowTest, AfterShowWithoutAnAdapterOnlyLogsAndKeepsTheBluetoothEntries) {
  sources.CreateBluetooth = nullptr;  // the machine's own: no Bluetooth stack at all
  // An earlier entry, which must survive because without an adapter the list is not rebuilt.
  panel.List = {BluetoothEntry("Old", 1)};
  Flow().AfterFormShow();
  // Creation is still tried and logged with no factory; both Enabled reads are False and
  // enumeration is skipped.
  EXPECT_EQ(Log(), (Lines{"AfterFormShow", "TBluetooth.Create", "btBluetooth.Enabled[1] = False",
                          "btBluetooth.Enabled[2] = False",
                          "btBluetooth.CurrentAdapter not assigned.", "AfterFormShow: all done"}));
  EXPECT_EQ(panel.Captions(), Lines{"Old"});
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(PrintFlowTest, AfterShowFailureIsLoggedNotShown) {
  bluetooth->Enabled = true;
  // Listing paired devices fails with this kind and text; the flow catches it, logs the kind in
  // brackets and still reaches "all done".
  bluetooth->PairedFailure.emplace(kBluetoothError, "org.bluez.Error.NotReady");
  panel.List = {BluetoothEntry("Old", 1)};
  Flow().AfterFormShow();
  EXPECT_EQ(Log(), (Lines{"AfterFormShow", "TBluetooth.Create", "btBluetooth.Enabled[1] = True",
                          "btBluetooth.Enabled[2] = True",
                          "TfrmDocumentImage.AfterFormShow exception: [EBluetoothError] "
                          "org.bluez.Error.NotReady",
                          "AfterFormShow: all done"}));
  // The failed listing never replaced the list, so the old entry stays.
  EXPECT_EQ(panel.Captions(), Lines{"Old"});
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(PrintFlowTest, SearchEndListsNamedFoundDevicesAndOpensTheListOnlyWhenThereIsAnEntry) {
  struct Case {
    std::vector<TBluetoothDevice> found;
    Lines captions;
    Lines events;
    Lines log;
  } cases[] = {
      {{Device("A", 1), Device("", 2), Device("B", 3)},
       {"A", "B"},
       {"wait off", "drop down"},
       {"btBluetoothDiscoveryEnd: 3", "cbBTDeviceList.Items.Count = 2"}},
      {{Device("", 1), Device("", 2)},
       {},
       {"wait off"},
       {"btBluetoothDiscoveryEnd: 2", "cbBTDeviceList.Items.Count = 0"}},
  };
  // Each case starts a new search on the same flow.
  for (const Case& c : cases) {
    Flow().btnRefreshBTDeviceListClick();
    EXPECT_EQ(TakeEvents(), Lines{"wait on"});
    // Each search starts a discovery with the value 10000.
    EXPECT_EQ(bluetooth->Discoveries.back(), 10000);
    // The flow is busy from the start of the search until its end callback.
    EXPECT_TRUE(Flow().Busy());
    Log();
    // Devices with empty names are dropped: three found devices give two entries in the first
    // case, and two unnamed ones give none and no drop-down.
    bluetooth->OnEnd(c.found);
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(panel.Captions(), c.captions);
    EXPECT_EQ(TakeEvents(), c.events);
    EXPECT_FALSE(Flow().Busy());
  }
  // Both searches reuse the Bluetooth object made by the first.
  EXPECT_EQ(bluetooth->Created, 1);
}

TEST_F(PrintFlowTest, SearchFailureIsLoggedAndShownWithItsKind) {
  const std::string shown = "message: Error: [EBluetoothError] Adapter is powered off";
  const std::string logged =
      "btnRefreshBTDeviceListClick Error: [EBluetoothError] Adapter is powered off";
  // At once, when the discovery cannot start.
  bluetooth->DiscoveryFailure.emplace(kBluetoothError, "Adapter is powered off");
  Flow().btnRefreshBTDeviceListClick();
  // Creation is logged once, on the first search; later logs carry only the error line.
  EXPECT_EQ(Log(), (Lines{"TBluetooth.Create", logged}));
  // The overlay goes up and comes down before the message, both when the failure comes at once and
  // when it comes from the discovery callback.
  EXPECT_EQ(TakeEvents(), (Lines{"wait on", "wait off", shown}));
  // Later, when a started discovery fails.
  bluetooth->DiscoveryFailure.reset();
  Flow().btnRefreshBTDeviceListClick();
  // The failure callback of a discovery that did start.
  bluetooth->OnFailure({kBluetoothError, "Adapter is powered off"});
  EXPECT_EQ(Log(), Lines{logged});
  EXPECT_EQ(TakeEvents(), (Lines{"wait on", "wait off", shown}));
  EXPECT_FALSE(Flow().Busy());
}

TEST_F(PrintFlowTest, SearchWithoutAnAdapterStillListsTheUsbPrinters) {
  sources.CreateBluetooth = nullptr;
  TPipePrinter usbPrinter(usb + "/lp0");
  // With no Bluetooth stack, no discovery starts, so the search completes at once with only the
  // USB entries.
  Flow().btnRefreshBTDeviceListClick();
  EXPECT_EQ(Log(), (Lines{"TBluetooth.Create", "btBluetooth.CurrentAdapter not assigned.",
                          "cbBTDeviceList.Items.Count = 1"}));
  EXPECT_EQ(panel.Captions(), Lines{"USB: " + usb + "/lp0"});
  // The overlay goes up and down immediately, and the single entry makes the list drop down.
  EXPECT_EQ(TakeEvents(), (Lines{"wait on", "wait off", "drop down"}));
}

TEST_F(PrintFlowTest, PrintWithoutAChosenPrinterAsksAndThenSearchesOrOpensTheList) {
  // Empty list: once the message is closed, a search starts.
  Flow().btnPrintDocumentClick();
  EXPECT_EQ(TakeEvents(), Lines{std::string("information: ") + kChoosePrinter});
  // The search waits until the message is closed.
  EXPECT_TRUE(bluetooth->Discoveries.empty());
  messages.Close();
  EXPECT_EQ(TakeEvents(), Lines{"wait on"});
  EXPECT_EQ(bluetooth->Discoveries.size(), 1u);
  // Ends the search with nothing found, so the flow is idle for the next part.
  bluetooth->OnEnd({});
  TakeEvents();

  // Entries but none chosen (or the text deleted): the list opens instead.
  panel.List = {BluetoothEntry("A", 1)};
  panel.Chosen = -1;
  Flow().btnPrintDocumentClick();
  messages.Close();
  EXPECT_EQ(TakeEvents(), (Lines{std::string("information: ") + kChoosePrinter, "drop down"}));
  EXPECT_EQ(bluetooth->Discoveries.size(), 1u);
  // Neither case queues a print job.
  EXPECT_TRUE(panel.Jobs.empty());
}

TEST_F(PrintFlowTest, BluetoothPrintSendsTheStreamToTheSerialPortServiceAwayFromTheUiThread) {
  TTcpPrinter printer;
  // The Bluetooth double is given the TCP emulator's port, and the bytes arriving there are
  // checked below.
  bluetooth->PrinterPort = printer.Port();
  bluetooth->Paired = {Device("MPT-II", 1)};
  Flow().AfterFormShow();
  panel.Chosen = 0;
  // The chosen index and the typed caption agree, so the MPT-II entry is resolved.
  panel.Typed = "MPT-II";
  // Discards the show's log lines.
  Log();

  Flow().btnPrintDocumentClick();
  EXPECT_EQ(TakeEvents(), Lines{"wait on"});  // the overlay is up while the job is out
  ASSERT_EQ(panel.Jobs.size(), 1u);
  Flow().btnPrintDocumentClick();  // ignored while busy
  Flow().btnRefreshBTDeviceListClick();
  // Neither click made while busy queues work or shows anything.
  EXPECT_EQ(panel.Jobs.size(), 1u);
  EXPECT_TRUE(TakeEvents().empty());

  // The job runs off the test thread; the success message comes only after the overlay is taken
  // down.
  panel.FinishJob();
  EXPECT_EQ(TakeEvents(), (Lines{"wait off", "message: Документ отправлен на печать."}));
  ASSERT_EQ(bluetooth->Sockets.size(), 1u);
  const auto& socket = bluetooth->Sockets[0];
  EXPECT_EQ(socket.Device.Name, "MPT-II");
  EXPECT_EQ(socket.Device.Address, "00:11:22:33:44:01");
  // The socket is opened on this service id, with no authentication and no encryption.
  EXPECT_EQ(socket.Service, "{00001101-0000-1000-8000-00805f9b34fb}");
  EXPECT_FALSE(socket.Authenticate);
  EXPECT_FALSE(socket.Encrypt);
  // The printer receives the panel's bytes unchanged.
  EXPECT_EQ(printer.WaitForJob(), panel.Bytes);
  EXPECT_TRUE(Log().empty());  // a print writes nothing to the log
}

TEST_F(PrintFlowTest, TypedNetworkPrinterJoinsTheListAndItsFailureShowsKindAndMessage) {
  // A free port that nobody listens on, so the connection fails.
  const uint16_t port = static_cast<uint16_t>(testing::UnusedPort());
  panel.List = {BluetoothEntry("A", 1)};
  panel.Chosen = 0;
  // The leading space is trimmed, and because the typed text differs from the chosen caption "A",
  // the typed address wins over index 0.
  panel.Typed = " 127.0.0.1:" + std::to_string(port);
  Flow().btnPrintDocumentClick();
  panel.FinishJob();
  const Lines shown = TakeEvents();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], "wait on");
  EXPECT_EQ(shown[1], "wait off");
  // Only the start of the message is fixed; the connect error text follows after ": ".
  EXPECT_EQ(shown[2].rfind("message: Error: [ESocketError] Не удалось подключиться к принтеру "
                           "127.0.0.1:" +
                               std::to_string(port) + ": ",
                           0),
            0u)
      << shown[2];
  // The parsed printer is appended under the caption host:port and becomes the chosen entry.
  EXPECT_EQ(panel.Captions(), (Lines{"A", "127.0.0.1:" + std::to_string(port)}));
  EXPECT_EQ(panel.Chosen, 1);
  EXPECT_TRUE(Log().empty());
}

}  // namespace
}  // namespace fiscora
