// What an answer costs in memory on its way through the call frame: the worker
// reads it, the completion reads the outcome. This program counts every block
// taken with operator new (the JSON values, the strings, the body) and keeps the
// largest total held at once.

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>

#include "api/service_call.h"
#include "kkm_list_body.h"
#include "model/json_mapping.h"
#include "model/json_read_cost.h"
#include "model/json_text.h"

namespace {

// Bytes currently held through the replaced operator new. Each block counts its
// malloc_usable_size, not the size asked for, so the count is what the allocator really reserved.
std::atomic<long long> g_held{0};
// High-water mark of g_held. A test sets it to the current g_held before a measured step, so
// g_most minus that baseline is the step's peak extra memory.
std::atomic<long long> g_most{0};

void* Take(std::size_t size) {
  // Asking malloc for at least one byte gives a zero-size new a real block with a nonzero usable
  // size. A null return then means only that memory ran out.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  // Usable size is counted because Give can query it from the pointer alone, so adding here and
  // subtracting there always balance; for example, a 20-byte request may count 24.
  const long long held = g_held += static_cast<long long>(malloc_usable_size(block));
  long long most = g_most.load();
  // Raises g_most only when this total is larger. A failed compare_exchange_weak reloads `most`,
  // and the loop ends once any thread has stored a peak at least as large. Spurious failures just
  // retry.
  while (held > most && !g_most.compare_exchange_weak(most, held)) {
  }
  return block;
}

void Give(void* block) noexcept {
  if (block == nullptr) return;
  // The size is read before free, because it cannot be queried after the block is released.
  g_held -= static_cast<long long>(malloc_usable_size(block));
  std::free(block);
}

}  // namespace

// Replacing the global forms routes every allocation in the test program, gtest's and the
// libraries' included, through Take and Give.
void* operator new(std::size_t size) {
  return Take(size);
}
void* operator new[](std::size_t size) {
  return Take(size);
}
void operator delete(void* block) noexcept {
  Give(block);
}
void operator delete[](void* block) noexcept {
  Give(block);
}
// The sized forms ignore the size given and subtract the usable size, matching what Take added.
void operator delete(void* block, std::size_t) noexcept {
  Give(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  Give(block);
}

namespace fiscora {
namespace {

// A window stand-in whose user-interface thread is the test's own.
class TQueueHost : public IServiceCallHost, public IMessageService {
 public:
  // The gate's poster queues each task under the mutex and notifies after releasing it. It returns
  // true to report the task as accepted. The lambda captures this, so the gate must stop posting
  // before the members go.
  TQueueHost()
      : gate_(std::make_shared<TCallGate>([this](std::function<void()> task) {
          {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
          }
          changed_.notify_all();
          return true;
        })) {}
  // A closed gate refuses later posts, so a worker that finishes after the host is gone cannot
  // reach the destroyed queue.
  ~TQueueHost() override { gate_->Close(); }

  TConnectionSettings ConnectionSettings() const override { return {"http://", "127.0.0.1", "1"}; }
  std::string AccessPin() const override { return "1234"; }
  void ShowWait() override {}
  void HideWait() override {}
  IMessageService& Messages() override { return *this; }
  std::shared_ptr<TCallGate> CallGate() override { return gate_; }
  // Each message replaces the last; the test inspects only the final one.
  void ShowMessage(const std::string& text) override { message = text; }
  void ShowInformation(const std::string&, std::function<void()>) override {}
  void ShowConfirmation(const std::string&, std::function<void(bool)>) override {}

  // Runs completions until `done` holds; false after a minute.
  bool RunUntil(const bool& done) {
    // One deadline covers the whole run, so the minute bounds all the waiting together rather than
    // each task.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done) {
      std::unique_lock lock(mutex_);
      // Given the predicate, wait_until returns false only when the queue is still empty at the
      // deadline.
      if (!changed_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return false;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      // The lock is released before the task runs, so a task, or a worker, that posts again does
      // not block on mutex_.
      lock.unlock();
      task();
    }
    return true;
  }

  std::string message;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;
  std::shared_ptr<TCallGate> gate_;
};

// Builds `first`, then copies of `each` joined by commas until the text is at least `bytes` long,
// then `last`. For example ("[", "0", "]", 4) goes "[" → "[0" → "[0,0" → "[0,0]". The length
// passes `bytes` by less than one item plus `last`.
std::string Repeated(std::string_view first, std::string_view each, std::string_view last,
                     std::size_t bytes) {
  std::string text(first);
  text.reserve(bytes + each.size() + last.size() + 1);
  while (text.size() < bytes) {
    // The size equals first.size() only before the first item, so no comma precedes it.
    if (text.size() > first.size()) text += ',';
    text += each;
  }
  text += last;
  return text;
}

std::string Envelope(std::string_view data) {
  return std::string(R"({"response_code":0,"response_data":)") + std::string(data) + "}";
}

// For each shape of text, the estimate must cover the peak extra memory that parse takes while it
// builds the value and then destroys it.
TEST(AnswerMemory, TheEstimateOfAReadingIsNeverBelowWhatItTakes) {
  constexpr std::size_t kSize = 2'000'000;
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty objects", Repeated("[", "{}", "]", kSize)},
      {"zeros", Repeated("[", "0", "]", kSize)},
      {"empty texts", Repeated("[", "\"\"", "]", kSize)},
      {"texts of 20 characters", Repeated("[", "\"abcdefghijklmnopqrst\"", "]", kSize)},
      {"escaped texts", Repeated("[", R"("\u0416\u0416\u0416\u0416\u0416\u0416\n")", "]", kSize)},
      {"small objects",
       Repeated("[", R"({"a":0,"bcdefghijklmnopqrstuvw":[true,null]})", "]", kSize)},
      {"one object with very many keys",
       [] {
         std::string keys = "{";
         for (int i = 0; keys.size() < kSize; ++i)
           keys += (i > 0 ? ",\"key number " : "\"key number ") + std::to_string(i) + "\":0";
         return keys + "}";
       }()},
      {"a long text", "\"" + std::string(kSize, 'x') + "\""},
      {"registers", bench::BuildKKMListBody(1000)},
      {"registers with nothing filled in",
       [] {
         std::string list = "[";
         const std::string empty = json::write(json::ToJson(TKKMObject{}));
         for (int i = 0; list.size() < kSize; ++i) list += (i > 0 ? "," : "") + empty;
         return list + "]";
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The estimate is taken before the baseline, so its own allocations are not measured.
    const std::size_t estimate = json::EstimateReadBytes(c.text);
    const long long before = g_held.load();
    g_most = before;
    { const Json value = json::parse(c.text); }
    const auto most = static_cast<std::size_t>(g_most.load() - before);
    EXPECT_GE(estimate, most);
  }
}

// Each body passes through the whole call frame. Its peak extra memory plus the body itself, per
// byte of body, must stay within most_per_byte.
TEST(AnswerMemory, AnAnswerCostsAtMostTenTimesItsSizeWhateverItHolds) {
  constexpr std::size_t kSize = 6'000'000;
  enum class TEnd { Read, TooLarge, Refusal, Connected };
  struct Case {
    const char* what;
    const TServiceEndpoint& endpoint;
    std::string body;
    TEnd end;
    double most_per_byte;  // what it may cost at most, in bytes per byte of the answer
  };
  const Case cases[] = {
      // Hostile: very many small values would take twenty times their size as
      // values; they are refused before they are read.
      {"empty objects", endpoints::GetKKMList, Envelope(Repeated("[", "{}", "]", kSize)),
       TEnd::TooLarge, 10},
      {"empty arrays", endpoints::GetOFDList, Envelope(Repeated("[", "[]", "]", kSize)),
       TEnd::TooLarge, 10},
      {"zeros", endpoints::GetOperatorList, Envelope(Repeated("[", "0", "]", kSize)),
       TEnd::TooLarge, 10},
      {"empty texts", endpoints::GetKKMList, Envelope(Repeated("[", "\"\"", "]", kSize)),
       TEnd::TooLarge, 10},
      {"small objects", endpoints::GetPrinterList,
       Envelope(Repeated("[", R"({"a":0})", "]", kSize)), TEnd::TooLarge, 10},
      {"one object with very many keys", endpoints::GetVendorId, Envelope([] {
         std::string keys = "{";
         for (int i = 0; keys.size() < kSize; ++i)
           keys += (i > 0 ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
         return keys + "}";
       }()),
       TEnd::TooLarge, 10},
      // A long reason is read and shown (the message box shows a part of it).
      {"a refusal with a reason of 6 MB", endpoints::SaveKKM,
       R"({"response_code":3,"response_data":")" + std::string(kSize, 'x') + "\"}", TEnd::Refusal,
       10},
      // Real answers are read, within the same bound, sparse ones too (past the
      // 16 MB that any answer may take).
      {"2,500 registers", endpoints::GetKKMList, bench::BuildKKMListBody(2500), TEnd::Read, 10},
      {"5,000 registers with nothing filled in", endpoints::GetKKMList, Envelope([] {
         const std::string empty = json::write(json::ToJson(TKKMObject{}));
         std::string list = "[";
         for (int i = 0; i < 5000; ++i) list += (i > 0 ? "," : "") + empty;
         return list + "]";
       }()),
       TEnd::Read, 10},
      {"30,000 cashiers", endpoints::GetOperatorList,
       Envelope(Repeated("[",
                         R"({"id":17,"name":"Иванов Иван","access_pin":"1111","role":1,)"
                         R"("owner_id":3,"email":"","kkm_bindings":[100101,100102]})",
                         "]", 4'000'000)),
       TEnd::Read, 10},
      // The connection check's success is never read: it costs its text alone.
      {"connection check", endpoints::Ping, bench::BuildKKMListBody(2500), TEnd::Connected, 1.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TQueueHost host;
    // The copy is made before the baseline, so the formula below adds its size back in.
    std::string body = c.body;
    const double size = static_cast<double>(body.size());
    bool succeeded = false;
    bool data_read = false;
    bool done = false;
    TCallReactions reactions;
    reactions.on_success = [&](const TCallOutcome& outcome) {
      succeeded = true;
      data_read = !outcome.envelope.envelope.data_json.is_null();
    };
    reactions.after = [&] { done = true; };
    // Moving the body in hands the frame the block already counted, instead of a second copy.
    TExchange exchange = [&body](Json&, TCustomHTTPResponse& response) {
      response.status_code = 200;
      response.status_text = "OK";
      response.response_body = std::move(body);  // the answer as received, already counted
    };
    const long long before = g_held.load();
    g_most = before;
    StartServiceCall(host, c.endpoint, Json{{"pin", "1234"}}, reactions, exchange);
    ASSERT_TRUE(host.RunUntil(done));
    // For example, a 6,000,000-byte body with a peak of 30,000,000 extra bytes costs (30e6 + 6e6)
    // / 6e6 = 6, within the bound of 10.
    const double cost = (static_cast<double>(g_most.load() - before) + size) / size;
    EXPECT_LE(cost, c.most_per_byte) << "bytes per byte of a " << size << "-byte answer";
    // Only the first 200 bytes are kept, so failure output stays short even for a multi-megabyte
    // message.
    const std::string shown = host.message.substr(0, 200);
    switch (c.end) {
      case TEnd::Read:
        EXPECT_TRUE(succeeded && data_read) << shown;
        break;
      case TEnd::TooLarge:
        EXPECT_FALSE(succeeded);
        // rfind(..., 0) == 0 is a starts-with check: the frame's too-large error line, followed by
        // the HTTP status line.
        EXPECT_EQ(shown.rfind("Ошибка: ответ сервиса слишком велик для чтения\r\n[200] OK\r\n", 0),
                  0u)
            << shown;
        break;
      case TEnd::Refusal:
        EXPECT_FALSE(succeeded);
        EXPECT_EQ(shown.rfind("Код ответа: 3\r\nТекст ответа: xxx", 0), 0u) << shown;
        break;
      case TEnd::Connected:
        // A ping succeeds without data_json being filled, and the message shown is exactly the
        // connection text.
        EXPECT_TRUE(succeeded && !data_read);
        EXPECT_EQ(shown, "Соединение установлено");
        break;
    }
  }
}

}  // namespace
}  // namespace fiscora
