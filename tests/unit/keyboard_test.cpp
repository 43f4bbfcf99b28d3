// Tests of the keyboard queue: capacity, order, and what happens at each ask.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/input/keyboard.h"
#include "platform/input/pc_keys.h"

namespace {

using platform::KeyEvent;
using platform::Keyboard;

// Logs what every party of an ask sees, in order.
struct Log {
  std::vector<std::string> events;
};

// The log is shared by reference with the observer and the shot taker, so their lines come out in
// one true order. At most one key is fed per ask.
struct LoggingFeeder : platform::KeySource {
  Log& log;
  std::vector<KeyEvent> to_push;
  explicit LoggingFeeder(Log& l) : log(l) {}
  void OnAsk(Keyboard& kb, platform::AskFor) override {
    // Logged before the push, so the count leaves out the key this ask is about to add.
    log.events.push_back("feeder waiting=" + std::to_string(kb.Waiting()));
    if (!to_push.empty()) {
      kb.Push(to_push.front());
      to_push.erase(to_push.begin());
    }
  }
};

struct LoggingObserver : platform::AskObserver {
  Log& log;
  explicit LoggingObserver(Log& l) : log(l) {}
  void OnAsk(const std::optional<KeyEvent>& taken) override {
    log.events.push_back(taken ? "observer " + taken->text : std::string("observer none"));
  }
  void OnShot(const std::string& file) override { log.events.push_back("observer shot " + file); }
};

struct LoggingShots : platform::ShotTaker {
  Log& log;
  int taken = 0;
  explicit LoggingShots(Log& l) : log(l) {}
  std::optional<std::string> PlayerShot() override {
    // The count goes up before it is used, so the names run p1, p2 and two presses can be told
    // apart in the log.
    std::string name = "p" + std::to_string(++taken);
    log.events.push_back("player shot " + name);
    return name;
  }
  void ReplayShot(const std::string& file) override { log.events.push_back("replay shot " + file); }
};

TEST(Keyboard, KeysComeOutInTypingOrderOnePerAsk) {
  Keyboard kb;
  EXPECT_FALSE(kb.Take().has_value());
  ASSERT_TRUE(kb.Push(KeyEvent::Char('a')));
  ASSERT_TRUE(kb.Push(KeyEvent::Ext(platform::keys::kUp)));
  ASSERT_TRUE(kb.Push(KeyEvent::Char(27)));
  EXPECT_EQ(kb.Waiting(), 3u);
  EXPECT_EQ(kb.Take(), KeyEvent::Char('a'));
  EXPECT_EQ(kb.Take(), KeyEvent::Ext(platform::keys::kUp));
  EXPECT_EQ(kb.Take(), KeyEvent::Char(27));
  EXPECT_FALSE(kb.Take().has_value());
  // One empty ask at the start, three that gave a key and one empty at the end make 5.
  EXPECT_EQ(kb.asks(), 5u) << "an empty ask is an ask too";
}

TEST(Keyboard, AFullQueueRefusesKeysAndKeepsTheOldest) {
  Keyboard kb;
  for (std::size_t i = 0; i < Keyboard::kCapacity; ++i) {
    ASSERT_TRUE(kb.Push(KeyEvent::Char(static_cast<unsigned char>(i))));
  }
  EXPECT_FALSE(kb.Push(KeyEvent::Char('x')));
  EXPECT_EQ(kb.Waiting(), Keyboard::kCapacity);
  // The refused 'x' pushed nothing out: the key pushed first, number 0, is still at the front.
  EXPECT_EQ(kb.Take(), KeyEvent::Char(0));
  EXPECT_TRUE(kb.Push(KeyEvent::Char('y'))) << "room again after a take";
  kb.Discard();
  EXPECT_EQ(kb.Waiting(), 0u);
  EXPECT_FALSE(kb.Take().has_value());
}

TEST(Keyboard, AnAskTakesThePicturesAskedForThenRunsTheSourceThenTakesThenTellsTheObserver) {
  Log log;
  Keyboard kb;
  LoggingFeeder feeder(log);
  LoggingObserver observer(log);
  LoggingShots shots(log);
  kb.SetSource(&feeder);
  kb.SetObserver(&observer);
  kb.SetShotTaker(&shots);
  kb.Push(KeyEvent::Char('q'));
  // The first ask finds only 'q' waiting and puts 'r' behind it. The second finds 'r' waiting and
  // has nothing left to feed, so both log waiting=1; the third logs waiting=0.
  feeder.to_push = {KeyEvent::Char('r')};

  kb.AskForShot();
  kb.AskForShot();  // every press is a picture of its own
  EXPECT_EQ(kb.Take(), KeyEvent::Char('q'));  // the waiting key first, the fed one behind it
  EXPECT_EQ(kb.Take(), KeyEvent::Char('r'));
  // The log has this before the third ask's feeder line, and unlike a player's shot it brings no
  // observer line.
  kb.ReplayShot("r.png");
  EXPECT_FALSE(kb.Take().has_value());
  const std::vector<std::string> want = {
      "player shot p1", "observer shot p1", "player shot p2", "observer shot p2",
      "feeder waiting=1", "observer q",
      "feeder waiting=1", "observer r",
      "replay shot r.png",
      "feeder waiting=0", "observer none",
  };
  EXPECT_EQ(log.events, want);
  // Only the three takes count as asks; asking for shots and replaying one add nothing.
  EXPECT_EQ(kb.asks(), 3u);
  EXPECT_EQ(kb.PendingShots(), 0);
}

TEST(Keyboard, AFeederThatEndsTheProgramStopsTheAskBeforeItCounts) {
  struct Ending : platform::KeySource {
    void OnAsk(Keyboard&, platform::AskFor) override { throw 7; }
  } ending;
  Log log;
  LoggingObserver observer(log);
  Keyboard kb;
  kb.SetSource(&ending);
  kb.SetObserver(&observer);
  // The source's exception must pass through the take to the caller. Had the count gone up or the
  // observer been told before the source ran, the two checks below would fail.
  EXPECT_THROW(kb.Take(), int);
  EXPECT_EQ(kb.asks(), 0u);
  EXPECT_TRUE(log.events.empty());
}

}  // namespace
