/*
 * Tests the transport side of printing. It covers PrintStream pushing a stream through a network
 * or USB device port under timeouts, parsing of typed network addresses, working out which printer
 * the user means, and listing USB printer devices. The parameterised suite runs the same three
 * cases over both transports, each pairing an emulated printer with the port that reaches it. It
 * checks that a print counts as done only once the printer has taken every byte. Failures come
 * back as an error with a kind and a message that names the printer or the byte count.
 */
#include "viewer/printer_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "support/loopback.h"
#include "support/printer_emulator.h"
#include "viewer/printer_bytes.h"
#include "viewer/printer_list.h"

namespace fiscora {
namespace {

using namespace std::chrono_literals;
using testing::TPipePrinter;
using testing::TPrinterBehaviour;
using testing::TPrinterEmulator;
using testing::TTcpPrinter;
using testing::TTempFolder;

// A 380 x 1500 receipt-sized stream (72,206 bytes) with some black in it.
std::vector<uint8_t> ReceiptStream() {
  // Every seventh pixel is black, so the stream is not made only of zero bands.
  std::vector<uint32_t> pixels(380 * 1500, 0xFFFFFFFF);
  for (size_t i = 0; i < pixels.size(); i += 7) pixels[i] = 0xFF000000;
  return BitmapToPrinterBytes({pixels.data(), 380, 1500, 380});
}

// Small printer buffers, so what the printer has not read cannot pile up unseen.
constexpr int kSmallBuffer = 4096;

// The two ways a stream leaves the machine without Bluetooth, each with its
// emulated printer.
struct TTransport {
  // Printer builds an emulator from a behaviour; Port opens a port to that same emulator.
  const char* Name;
  std::function<std::unique_ptr<TPrinterEmulator>(TPrinterBehaviour, const TTempFolder&)> Printer;
  std::function<std::unique_ptr<IPrinterPort>(TPrinterEmulator&, const TTempFolder&)> Port;
};

const TTransport kTransports[] = {
    {"network",
     [](TPrinterBehaviour b, const TTempFolder&) -> std::unique_ptr<TPrinterEmulator> {
       // A small receive buffer on the network emulator.
       b.ReceiveBuffer = kSmallBuffer;
       return std::make_unique<TTcpPrinter>(b);
     },
     [](TPrinterEmulator& printer, const TTempFolder&) -> std::unique_ptr<IPrinterPort> {
       // The cast relies on the network Printer factory above having made a TTcpPrinter.
       return std::make_unique<TNetworkPrinterPort>("127.0.0.1",
                                                    static_cast<TTcpPrinter&>(printer).Port());
     }},
    {"usb",
     [](TPrinterBehaviour b, const TTempFolder& dir) -> std::unique_ptr<TPrinterEmulator> {
       // The USB emulator serves a pipe at lp0 in the temporary folder, and the matching port
       // opens that path.
       return std::make_unique<TPipePrinter>(dir.File("lp0"), b);
     },
     [](TPrinterEmulator&, const TTempFolder& dir) -> std::unique_ptr<IPrinterPort> {
       return std::make_unique<TDevicePrinterPort>(dir.File("lp0"));
     }},
};

// Gives gtest the transport's name when it prints a parameter.
void PrintTo(const TTransport& transport, std::ostream* out) {
  *out << transport.Name;
}

class PrintStreamTest : public ::testing::TestWithParam<TTransport> {
 protected:
  TTempFolder dir;
  // Two timeouts; individual tests shorten them.
  TPrintTimeouts timeouts{2000ms, 10000ms};
};

TEST_P(PrintStreamTest, TheWholeStreamArrivesBeforeThePrintIsDone) {
  auto printer = GetParam().Printer({}, dir);
  auto port = GetParam().Port(*printer, dir);
  const std::vector<uint8_t> stream = ReceiptStream();
  ASSERT_EQ(stream.size(), 72206u);
  // nullopt means the print is done.
  EXPECT_EQ(PrintStream(*port, stream, timeouts), std::nullopt);
  const auto received = printer->WaitForBytes(stream.size());
  ASSERT_TRUE(received);
  EXPECT_EQ(*received, stream);
}

TEST_P(PrintStreamTest, PrinterHangingUpMidwayIsAnErrorNotDone) {
  // The emulator hangs up after 1000 bytes.
  auto printer = GetParam().Printer({.CloseAfter = 1000}, dir);
  auto port = GetParam().Port(*printer, dir);
  const auto error = PrintStream(*port, ReceiptStream(), timeouts);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Kind, kConnectionLost) << error->Message;
  // The message names the total of 72206 bytes.
  EXPECT_NE(error->Message.find("из 72206 байт"), std::string::npos) << error->Message;
  // Exactly the 1000 bytes before the hang-up arrived.
  EXPECT_EQ(printer->WaitForBytes(1000)->size(), 1000u);
}

TEST_P(PrintStreamTest, PrinterThatStopsReadingEndsInATimeOut) {
  auto printer = GetParam().Printer({.NeverRead = true}, dir);
  auto port = GetParam().Port(*printer, dir);
  // Shortened so the stall is noticed quickly.
  timeouts.Stall = 300ms;
  const auto error = PrintStream(*port, ReceiptStream(), timeouts);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Kind, kTimeoutError) << error->Message;
  EXPECT_NE(error->Message.find("перестал принимать данные"), std::string::npos);
}

// Test names end with the transport's name.
INSTANTIATE_TEST_SUITE_P(Transports, PrintStreamTest, ::testing::ValuesIn(kTransports),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST(PrintStream, SmallDocumentLeftUnreadInAPipeIsNotDone) {
  // The whole stream fits into the pipe at once; it still is not done until the
  // printer has read it.
  TTempFolder dir;
  TPipePrinter printer(dir.File("lp0"), {.NeverRead = true});
  TDevicePrinterPort port(dir.File("lp0"));
  // 2000 bytes fit into the pipe, yet with no reader the print must still time out.
  const auto error = PrintStream(port, std::vector<uint8_t>(2000, 0), {2000ms, 300ms});
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Kind, kTimeoutError) << error->Message;
}

TEST(PrintStream, UnreachablePrintersFailWithTheirKind) {
  TTempFolder dir;
  // A FIFO with no reader.
  ASSERT_EQ(::mkfifo(dir.File("lp1").c_str(), 0600), 0);  // a device nobody serves
  struct Case {
    std::unique_ptr<IPrinterPort> port;
    const char* kind;
    const char* names;
  };
  Case cases[] = {
      {std::make_unique<TNetworkPrinterPort>("127.0.0.1",
                                             static_cast<uint16_t>(testing::UnusedPort())),
       kSocketError, "127.0.0.1:"},
      {std::make_unique<TDevicePrinterPort>(dir.File("lp1")), kDeviceError, "lp1"},
      {std::make_unique<TDevicePrinterPort>(dir.File("lp9")), kDeviceError, "lp9"},
  };
  for (Case& c : cases) {
    // Default timeouts.
    const auto error = PrintStream(*c.port, {1, 2, 3}, {});
    ASSERT_TRUE(error) << c.names;
    EXPECT_EQ(error->Kind, c.kind) << error->Message;
    // The message names the printer.
    EXPECT_NE(error->Message.find(c.names), std::string::npos) << error->Message;
  }
}

// The port defaults to 9100, surrounding spaces are trimmed, IPv6 hosts are bracketed in the
// caption and a bare "::1" is accepted; the rejected inputs are empty text, port 0 or above 65535,
// a non-digit or empty port, a scheme, inner spaces, an unclosed bracket, a bracket not followed
// by a colon, and an extra colon part.
TEST(ParseNetworkPrinter, HostAndOptionalPort) {
  struct Case {
    const char* text;
    const char* host;  // nullptr: refused
    uint16_t port;
    const char* caption;
  } cases[] = {
      {"192.168.1.50", "192.168.1.50", 9100, "192.168.1.50:9100"},
      {"  printer.local:9101 ", "printer.local", 9101, "printer.local:9101"},
      {"[fe80::1]:515", "fe80::1", 515, "[fe80::1]:515"},
      {"[::1]", "::1", 9100, "[::1]:9100"},
      {"::1", "::1", 9100, "[::1]:9100"},
      {"", nullptr, 0, ""},
      {"   ", nullptr, 0, ""},
      {"host:0", nullptr, 0, ""},
      {"host:65536", nullptr, 0, ""},
      {"host:91a0", nullptr, 0, ""},
      {"host:", nullptr, 0, ""},
      {"http://host", nullptr, 0, ""},
      {"my printer", nullptr, 0, ""},
      {"[::1", nullptr, 0, ""},
      {"[::1]9100", nullptr, 0, ""},
      {"host:9100:1", nullptr, 0, ""},
  };
  for (const Case& c : cases) {
    const auto entry = ParseNetworkPrinter(c.text);
    // A null host marks an input that must be rejected.
    if (c.host == nullptr) {
      EXPECT_FALSE(entry) << c.text;
      continue;
    }
    ASSERT_TRUE(entry) << c.text;
    EXPECT_EQ(entry->Kind, TPrinterKind::Network);
    EXPECT_EQ(entry->Address, c.host);
    EXPECT_EQ(entry->Port, c.port);
    EXPECT_EQ(entry->Caption, c.caption);
  }
}

TEST(ResolveChosenPrinter, SelectedEntryTypedCaptionOrTypedAddress) {
  const std::vector<TPrinterEntry> printers = {
      {TPrinterKind::Bluetooth, "MPT-II", "00:11:22:33:44:55", 0},
      {TPrinterKind::Usb, "USB: /dev/usb/lp0", "/dev/usb/lp0", 0},
  };
  // A selection counts only while the typed text is its caption; empty text gives nothing; a typed
  // caption finds its entry without a selection; a typed address becomes a network printer on port
  // 9100 even over a selection; other text gives nothing.
  struct Case {
    int chosen;
    const char* typed;
    std::optional<TPrinterEntry> want;
  } cases[] = {
      {0, "MPT-II", printers[0]},
      {-1, "", std::nullopt},
      {0, "", std::nullopt},  // the text was deleted
      {-1, "USB: /dev/usb/lp0", printers[1]},
      {0, "10.0.0.7", ParseNetworkPrinter("10.0.0.7:9100")},
      {-1, "no such printer", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveChosenPrinter(printers, c.chosen, c.typed), c.want)
        << c.chosen << " " << c.typed;
  }
}

TEST(ListUsbPrinters, WritableLpDevicesInNumberOrderWithTheirModel) {
  TTempFolder dir;
  const std::string devices = dir.File("usb");
  std::filesystem::create_directories(devices);
  TPipePrinter lp10(devices + "/lp10");
  TPipePrinter lp0(devices + "/lp0");
  TPipePrinter lp2(devices + "/lp2");
  ASSERT_EQ(::mkfifo((devices + "/lp1").c_str(), 0600), 0);  // nobody reads: not offered
  std::ofstream(devices + "/lpx") << "";                     // not a printer name
  std::ofstream(devices + "/scanner0") << "";
  const std::string info = dir.File("info");
  // Only lp10 has model information.
  std::filesystem::create_directories(info + "/lp10/device");
  std::ofstream(info + "/lp10/device/ieee1284_id")
      << "MFG:Xprinter;CMD:ESC/POS;MDL:XP-58IIH;CLS:PRINTER;";

  // Only lpN names with a reader are offered, ordered by number, so lp10 comes after lp2.
  const std::vector<TPrinterEntry> found = ListUsbPrinters(devices, info);
  ASSERT_EQ(found.size(), 3u);
  // Without information the caption is "USB: " plus the path, with port 0.
  EXPECT_EQ(found[0],
            (TPrinterEntry{TPrinterKind::Usb, "USB: " + devices + "/lp0", devices + "/lp0", 0}));
  EXPECT_EQ(found[1].Address, devices + "/lp2");
  // The model is built from the MFG and MDL fields, with the path in parentheses.
  EXPECT_EQ(found[2].Caption, "USB: Xprinter XP-58IIH (" + devices + "/lp10)");
  // A missing device folder gives an empty list.
  EXPECT_TRUE(ListUsbPrinters(dir.File("absent"), info).empty());
}

}  // namespace
}  // namespace fiscora
