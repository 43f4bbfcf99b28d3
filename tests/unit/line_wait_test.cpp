// The line editor's wait for a key goes through the pacer: on a host in real time whose clock moves only while the pacer waits, keys typed later are taken as they come, and the wait between them sleeps instead of spinning.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host/presenter.h"
#include "platform/input/keyboard.h"
#include "platform/machine/machine.h"
#include "support/files.h"

namespace {

using platform::Clock;
using platform::KeyEvent;
using std::chrono::milliseconds;

const Clock::time_point kStart{std::chrono::seconds(500)};

// A window whose keys come at chosen moments, seen only when the pacer pumps
// it: its clock moves only in Pump, to the deadline or the next key.
class LateKeysHost final : public platform::Presenter {
 public:
  struct Arrival {
    Clock::time_point at;
    KeyEvent key;
  };

  void Show(const platform::ScreenState&) override {}
  platform::PumpReport Pump(platform::Keyboard& keyboard, Clock::time_point deadline, bool wake_on_key) override {
    pumps.push_back({now, deadline, wake_on_key});
    platform::PumpReport report;
    for (;;) {
      while (!arrivals.empty() && arrivals.front().at <= now) {
        report.keys_queued |= keyboard.Push(arrivals.front().key);
        arrivals.pop_front();
      }
      if (wake_on_key && (report.keys_queued || keyboard.Waiting() > 0)) return report;
      if (now >= deadline) return report;
      now = arrivals.empty() ? deadline : std::min(deadline, std::max(now, arrivals.front().at));
    }
  }
  void Beep() override {}
  Clock::time_point Now() override { return now; }

  struct PumpCall {
    Clock::time_point at, deadline;
    bool wake_on_key;
  };
  Clock::time_point now = kStart;
  std::deque<Arrival> arrivals;
  std::vector<PumpCall> pumps;
};

// Counts the asks; an editor that asked on without ever waiting would never
// see the clock move, so past a bound it is stopped instead of hanging.
struct AskLimit final : platform::KeySource {
  void OnAsk(platform::Keyboard&, platform::AskFor) override {
    if (++asks > 100000) throw std::runtime_error("the editor asks without waiting");
  }
  long asks = 0;
};

TEST(LineEditorWait, KeysTypedLaterAreTakenAsTheyComeWhileThePacerSleepsBetweenThem) {
  LateKeysHost host;
  host.arrivals = {{kStart + milliseconds(700), KeyEvent::Char('h')},
                   {kStart + milliseconds(2600), KeyEvent::Char('i')},
                   {kStart + milliseconds(4000), KeyEvent::Char('\r')}};
  testing_support::MemoryFile console;
  ASSERT_NE(console.file(), nullptr);
  platform::MachineSetup setup;
  setup.realtime = true;
  setup.console.out = console.file();
  std::string line;
  AskLimit limit;
  {
    platform::Machine machine(host, setup);
    machine.UseKeySource(&limit);
    line = machine.InputLine();
  }

  EXPECT_EQ(line, "hi");
  // The line ends at the moment Enter came: no wait after it, and nothing
  // but the pacer's pumps moved the clock there.
  EXPECT_EQ(host.now - kStart, milliseconds(4000));
  EXPECT_TRUE(host.arrivals.empty());
  // Asleep between the keys: every pump a block until a key or a later
  // moment, and no more of them than ticks of the frame rate in the wait.
  ASSERT_FALSE(host.pumps.empty());
  int blocking = 0;
  for (const auto& p : host.pumps) blocking += p.wake_on_key && p.deadline > p.at;
  EXPECT_GE(blocking, 3);
  EXPECT_LE(host.pumps.size(), std::size_t{4 * 60 + 3});
  // An ask a pump, but for the ask that takes each key and the one right
  // after it, which finds the queue empty and goes on to wait.
  EXPECT_LE(limit.asks, static_cast<long>(host.pumps.size()) + 2 * 3 + 1);
}

}  // namespace
