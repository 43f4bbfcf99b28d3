// Tests of replay files: refusing bad ones with their line, key names, feeding, recording and a round trip.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/picture.h"
#include "platform/input/pc_keys.h"
#include "platform/input/replay.h"
#include "platform/machine/screenshots.h"
#include "support/screens_check.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::kReplayHead;
using platform::KeyEvent;
using platform::ParseReplay;
using platform::ReplayError;
using platform::ReplayEvent;

// Each row is parsed by itself and must throw a ReplayError that carries the row's line and starts
// with the row's message. A reader that accepts the text, names another line or changes the
// wording fails that row only, and the rest still run.
TEST(ReplayParse, BadFilesAreRefusedWithTheirLineAndAReason) {
  struct Case {
    std::string text;
    std::size_t line;
    std::string message;  // the start of the message after "FILE:LINE: "
  };
  // Rows of one fault each, grouped by header, gap, key, type, shot and raw bytes. The ELF row
  // shows that a control byte is reported before the missing header. Its literal is split in two
  // because the E would otherwise be read as one more digit of the hex escape.
  const Case cases[] = {
      {"", 1, "the file is empty"},
      {"0 key Up\n", 1, "not a replay file"},
      {"Lander-Replay 1\n", 1, "not a replay file"},
      {"lander-replay 2\n0 key Up\n", 1, "replay format version \"2\" is not known"},
      {"\x7f" "ELF\x02\x01\x01\n", 1, "unexpected control byte 0x7F"},
      {kReplayHead + "# a comment\n\n0 jump\n", 4, "unknown event \"jump\""},
      {kReplayHead + "-1 key Up\n", 2, "the number of empty asks before the event must not be negative"},
      {kReplayHead + "1000000001 key Up\n", 2, "the number of empty asks before the event 1000000001 is too large (at most 1000000000)"},
      {kReplayHead + "99999999999999999999999999 key Up\n", 2, "the number of empty asks before the event 9999"},
      {kReplayHead + "x key Up\n", 2, "expected the number of empty asks before the event, found \"x\""},
      {kReplayHead + "3\n", 2, "an event is missing"},
      {kReplayHead + "0 key Upp\n", 2, "unknown key name \"Upp\""},
      {kReplayHead + "0 key up\n", 2, "unknown key name \"up\""},
      {kReplayHead + "0 key\n", 2, "key needs a key name"},
      {kReplayHead + "0 key Ctrl+1\n", 2, "unknown key name"},
      {kReplayHead + "0 key \"ab\"\n", 2, "a quoted key is one character"},
      {kReplayHead + "0 key \"\"\n", 2, "a quoted key is one character"},
      {kReplayHead + "0 key char 256\n", 2, "a character code (0 to 255) 256 is too large"},
      {kReplayHead + "0 key ext\n", 2, "expected a character code (0 to 255) at the end of the line"},
      {kReplayHead + "0 key Up Down\n", 2, "unexpected \"Down\" after the event"},
      {kReplayHead + "0 type \"abc\n", 2, "unterminated quote"},
      {kReplayHead + "0 type \"abc\\\n", 2, "unterminated quote"},
      {kReplayHead + "0 type \"a\\nb\"\n", 2, "unknown escape \\n"},
      {kReplayHead + "0 type \"\"\n", 2, "type needs at least one character"},
      {kReplayHead + "0 type abc\n", 2, "type needs a text in double quotes"},
      {kReplayHead + "0 type \"caf\xC3\xA9\"\n", 2, "unexpected byte 0xC3 in a quoted text"},
      {kReplayHead + "0 key \xC3\xA9\n", 2, "unexpected byte 0xC3"},
      {kReplayHead + "0 shot\n", 2, "shot needs a file name"},
      {kReplayHead + "0 end now\n", 2, "unexpected \"now\" after the event"},
      {kReplayHead + "0 key Up\n0 key\x01Up\n", 3, "unexpected control byte 0x01"},
      {kReplayHead + "0 key Up\r\n\r\n5 bad\r\n", 4, "unknown event \"bad\""},
      {kReplayHead + "0 key Up\n" + std::string(platform::kMaxReplayLine + 1, '#') + "\n", 3, "line too long"},
  };
  for (const Case& c : cases) {
    // Cut to 60 characters so that the row with an overlong line does not flood the failure
    // output.
    SCOPED_TRACE(c.text.substr(0, 60));
    try {
      ParseReplay(c.text, "r.rep");
      // Reached only when nothing was thrown. ADD_FAILURE does not leave the loop, so the later
      // rows are still tried.
      ADD_FAILURE() << "accepted";
    } catch (const ReplayError& e) {
      EXPECT_EQ(e.line(), c.line);
      // Only the start of the message is compared, which lets a row leave out its end, as the one
      // with the long run of nines does. A message shorter than the prefix is simply unequal,
      // since substr stops at the end of the text.
      std::string prefix = "r.rep:" + std::to_string(c.line) + ": " + c.message;
      EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix) << e.what();
    }
  }
}

// A replay may not keep the program asking for ages: its gaps and keys
// together take at most kMaxReplayAsks asks; a shot takes none of its own.
TEST(ReplayParse, AReplayTakesAtMostABillionAsksInAll) {
  // The gaps below are worked out by hand around this number, so a changed limit must stop the
  // build here rather than leave rows that test nothing near the edge.
  static_assert(platform::kMaxReplayAsks == 1'000'000'000);
  struct Case {
    std::string events;
    std::size_t bad_line;  // 0: accepted
  };
  const Case cases[] = {
      {"999999999 key Up\n", 0},
      {"999999999 key Up\n0 shot a.png\n", 0},
      {"999999998 shot a.png\n1 end\n", 0},
      {"999999999 key Up\n0 key Up\n", 3},
      {"1000000000 end\n", 2},
      {"600000000 key Up\n# a comment\n400000000 key Down\n", 4},
      {"999999998 type \"abc\"\n", 2},
      {"999999997 type \"abc\"\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    try {
      ParseReplay(kReplayHead + c.events, "r.rep");
      // Parsing came back, so the row must be one marked 0. In the other direction a refused row
      // marked 0 fails below, because error lines start at 1.
      EXPECT_EQ(c.bad_line, 0u) << "accepted";
    } catch (const ReplayError& e) {
      EXPECT_EQ(e.line(), c.bad_line) << e.what();
      std::string message = e.what();
      // A single gap over the limit has a message of its own. The message about the sum is
      // compared whole, not just by its start.
      if (message.find("too large") == std::string::npos) {
        EXPECT_EQ(message, "r.rep:" + std::to_string(c.bad_line) +
                               ": the replay runs too long: more than 1000000000 asks of the keyboard in all, "
                               "gaps and keys together");
      }
    }
  }
}

TEST(ReplayParse, EventsWithGapsCommentsAndEscapes) {
  // Mixes what a hand-written file may hold: leading blanks, tabs between words, a comment after
  // an event, and a # that is a key because it is quoted. With the C++ escapes undone, the type
  // line holds the three characters a, quote and backslash.
  std::string text = kReplayHead +
                     "# recorded by hand\n"
                     "\n"
                     "  12 key Up   # thrust\n"
                     "0 key \"#\"\n"
                     "3 type \"a\\\"\\\\\"\n"
                     "0 key char 0\n"
                     "0 key ext 200\n"
                     "7 shot pictures/one.png\n"
                     "0 shot \"two words.png\"\n"
                     "1 key Break\n"
                     "0\tkey\tCtrl+H\n"
                     "999999000 end\n";
  auto script = ParseReplay(text, "r.rep");
  struct Want {
    std::uint64_t gap;
    ReplayEvent::Kind kind;
    KeyEvent key;
  };
  // Stands in the rows of shots and of the end, where the key is not compared.
  const KeyEvent none{};
  // One type event becomes one key event per character. Its gap of 3 goes to the first and the
  // others get 0, so that they come at the asks right after it.
  const Want want[] = {
      {12, ReplayEvent::kKey, KeyEvent::Ext(platform::keys::kUp)},
      {0, ReplayEvent::kKey, KeyEvent::Char('#')},
      {3, ReplayEvent::kKey, KeyEvent::Char('a')},
      {0, ReplayEvent::kKey, KeyEvent::Char('"')},
      {0, ReplayEvent::kKey, KeyEvent::Char('\\')},
      {0, ReplayEvent::kKey, KeyEvent::Char(0)},
      {0, ReplayEvent::kKey, KeyEvent::Ext(200)},
      {7, ReplayEvent::kShot, none},
      {0, ReplayEvent::kShot, none},
      {1, ReplayEvent::kKey, KeyEvent{KeyEvent::kBreak, {}}},
      {0, ReplayEvent::kKey, KeyEvent::Char(8)},
      {999999000, ReplayEvent::kEnd, none},
  };
  // An assertion that ends the test, since the loop below indexes both lists by the same number.
  ASSERT_EQ(script.events.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(script.events[i].gap, want[i].gap);
    EXPECT_EQ(script.events[i].kind, want[i].kind);
    if (want[i].kind == ReplayEvent::kKey) {
      EXPECT_EQ(script.events[i].Key(), want[i].key);
    }
  }
  // File names are kept in a list of their own and a shot event holds only its index there. Event
  // 8 is the second shot, so its index is 1.
  EXPECT_EQ(script.shots, (std::vector<std::string>{"pictures/one.png", "two words.png"}));
  EXPECT_EQ(script.events[8].shot, 1u);
}

// A replay read as its bytes come (a download) is the replay read whole, in
// whatever pieces the bytes arrive; and an endless or huge one is refused at
// its first bad line, having kept no more than that line.
TEST(ReplayReader, PiecesOfAnySizeGiveTheWholeFilesScriptOrRefusal) {
  // Starts with #, so it is a comment and only its length can make it fail.
  const std::string long_line(platform::kMaxReplayLine, '#');
  // Accepted and refused texts both, because the pieces must not change either outcome. The first
  // one has no newline at its end, so its last event is complete only when Finish is called. It
  // also has one line ending in a carriage return and newline, which pieces of one byte split
  // between two calls.
  const std::string texts[] = {
      kReplayHead + "12 key Up\n0 type \"ab\"\r\n7 shot one.png\n# note\n\n5 end",  // no last newline
      kReplayHead + long_line + "\n3 key Esc\n",                         // the longest line there may be
      kReplayHead + long_line + "#\n3 key Esc\n",                        // one more: too long
      kReplayHead + "0 key Up\n0 jump\n",
      "lander-replay 2\n",
      "",
      "\n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 60));
    // Stays empty when the text is accepted. When it is refused, the exception comes before the
    // first gap is stored, so one of this and the list of gaps is always empty.
    std::string whole;
    std::vector<std::size_t> whole_gaps;
    try {
      for (const ReplayEvent& e : ParseReplay(text, "r.rep").events) whole_gaps.push_back(e.gap);
    } catch (const ReplayError& e) {
      whole = e.what();
    }
    // One byte puts a cut at every place in the text; 4096 gives a short text in a single call but
    // still needs several for the longest line.
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{4096}}) {
      SCOPED_TRACE(piece);
      std::string refused;
      std::vector<std::size_t> gaps;
      try {
        platform::ReplayReader reader("r.rep");
        // The last piece may be shorter, as substr stops at the end. The empty text makes no call
        // to Feed at all, so its refusal has to come from Finish.
        for (std::size_t at = 0; at < text.size(); at += piece) reader.Feed(std::string_view(text).substr(at, piece));
        for (const ReplayEvent& e : reader.Finish().events) gaps.push_back(e.gap);
      } catch (const ReplayError& e) {
        refused = e.what();
      }
      // Both are compared for every text: equal messages prove the refusals alike, and equal gaps
      // catch events lost or doubled at a cut.
      EXPECT_EQ(refused, whole);
      EXPECT_EQ(gaps, whole_gaps);
    }
  }

  // Endless files: each is refused after as many bytes as its first bad line takes.
  struct Endless {
    std::string head;    // after the header line
    std::string repeat;  // then this, for ever
    std::string message;
  };
  const Endless endless[] = {
      {"", std::string(1000, 'x'), "r.rep:2: line too long (more than 65536 characters)"},
      {"", "0 key Up\n", "r.rep:2097154: too many events (at most 2097152)"},
      {"", "0 shot a.png\n", "r.rep:258: too many pictures (at most 256 shot events)"},
      {"", "0 type \"" + std::string(1000, 'a') + "\"\n",
       "r.rep:1050: too much typed text: more than 1048576 keys in all the type events together"},
      {"0 key Up\n", "\x01\n", "r.rep:3: unexpected control byte 0x01: this is not a text file"},
  };
  for (const Endless& e : endless) {
    SCOPED_TRACE(e.message);
    platform::ReplayReader reader("r.rep");
    std::string refused;
    std::size_t fed = 0;
    try {
      reader.Feed(kReplayHead + e.head);
      // Within the limits of events, lines and bytes of a line (a control
      // byte is found when its line ends).
      for (; fed < (std::size_t{3} << 21); ++fed) reader.Feed(e.repeat);
      // Reached only if no call has thrown yet. It closes a line still open, so that a fault
      // reported at the end of a line can show.
      reader.Feed("\n");
    } catch (const ReplayError& error) {
      refused = error.what();
    }
    EXPECT_EQ(refused, e.message);
  }
}

TEST(ReplayNames, EveryKeyRoundTripsThroughItsName) {
  // Break first, then both kinds for all 256 codes: 513 keys in all.
  std::vector<KeyEvent> keys = {KeyEvent{KeyEvent::kBreak, {}}};
  for (int c = 0; c < 256; ++c) {
    keys.push_back(KeyEvent::Char(static_cast<unsigned char>(c)));
    keys.push_back(KeyEvent::Ext(static_cast<unsigned char>(c)));
  }
  for (const KeyEvent& k : keys) {
    // Checked before it is used, because the name is an optional and an empty one must not be
    // dereferenced.
    auto name = platform::KeyName(k);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(platform::KeyFromName(*name), k) << *name;
    // And through a whole file.
    auto script = ParseReplay(kReplayHead + "0 key " + *name + "\n", "r.rep");
    ASSERT_EQ(script.events.size(), 1u);
    EXPECT_EQ(script.events[0].Key(), k) << *name;
  }
  struct Named {
    KeyEvent key;
    const char* name;
  };
  // Fixes which spelling is chosen where several could do. Codes 8, 9, 13 and 27 take their own
  // names, other codes up to 26 are Ctrl with the letter of that place (1 is A, 26 is Z), and
  // codes with neither fall back to char or ext with the number.
  const Named names[] = {
      {KeyEvent::Ext(platform::keys::kUp), "Up"},          {KeyEvent::Ext(platform::keys::kF12), "F12"},      {KeyEvent::Ext(platform::keys::kCtrlLeft), "ext 115"},
      {KeyEvent::Char(8), "Backspace"},   {KeyEvent::Char(9), "Tab"},       {KeyEvent::Char(13), "Enter"},
      {KeyEvent::Char(27), "Esc"},        {KeyEvent::Char(1), "Ctrl+A"},    {KeyEvent::Char(26), "Ctrl+Z"},
      {KeyEvent::Char('"'), "\"\\\"\""},  {KeyEvent::Char('\\'), "\"\\\\\""}, {KeyEvent::Char(' '), "\" \""},
      {KeyEvent::Char(0), "char 0"},      {KeyEvent::Char(28), "char 28"},  {KeyEvent::Char(200), "char 200"},
  };
  for (const Named& n : names) EXPECT_EQ(platform::KeyName(n.key), n.name);
  // Reading accepts more spellings than writing gives: M is the 13th letter, so this is the code
  // that KeyName writes as Enter.
  EXPECT_EQ(platform::KeyFromName("Ctrl+M"), KeyEvent::Char(13));
  // No name exists for a key without a text or for a text of several characters, so callers must
  // be ready for an empty result. In the other direction, words left over after a name make the
  // whole name invalid.
  EXPECT_FALSE(platform::KeyName(KeyEvent{KeyEvent::kNoText, {}}).has_value());
  EXPECT_FALSE(platform::KeyName(KeyEvent::Text("abc")).has_value());
  EXPECT_FALSE(platform::KeyFromName("Up Down").has_value());
}

class ReplaySourceTest : public ::testing::Test {
 protected:
  // Must stay declared before the reference below, which is bound to its path: members are
  // initialised in the order of their declaration.
  testing_support::TempFolder folder_{"lander-replay"};
  const fs::path& dir_ = folder_.path();
};

TEST_F(ReplaySourceTest, KeysComeAtTheirAsksAShotUsesNoAskAndTheEndEndsTheProgram) {
  platform::ScreenState screen;
  std::string shot = (dir_ / "a.png").string();
  // Traced by asks: a, two empty, b, one empty, then the shot and c at the same ask, two empty,
  // and the end at the ask after those.
  auto script = ParseReplay(kReplayHead + "0 key \"a\"\n2 key \"b\"\n1 shot " + shot + "\n0 key \"c\"\n2 end\n", "r.rep");
  platform::ReplaySource feeder(std::move(script));
  // The picture goes into the temporary folder and not below ".", so the replay is given leave to
  // write elsewhere.
  platform::Screenshots shots(screen, ".", {.replay_may_leave_folder = true});
  platform::Keyboard kb;
  // The keyboard gets plain addresses, so the source and the shot taker are declared before it and
  // are destroyed after it.
  kb.SetSource(&feeder);
  kb.SetShotTaker(&shots);
  std::vector<std::string> taken;
  std::optional<std::size_t> shot_at;
  // Stays -1 if the program is never ended, which the check for 0 then reports.
  int status = -1;
  try {
    // A hundred asks are far more than the script needs; the bound only keeps a source that never
    // ends from hanging the test.
    for (int ask = 0; ask < 100; ++ask) {
      kb.Push(KeyEvent::Char('z'));  // typed live: never seen during a replay
      auto k = kb.Take();
      // Looked at before this ask's key is stored, so the size of the list is the index of the
      // current ask.
      if (!shot_at && fs::exists(shot)) shot_at = taken.size();
      taken.push_back(k ? k->text : "-");
    }
  } catch (const platform::ProgramExit& e) {
    status = e.status;
  }
  EXPECT_EQ(taken, (std::vector<std::string>{"a", "-", "-", "b", "-", "c", "-", "-"}));
  EXPECT_EQ(shot_at, 5u) << "the picture is taken at the ask that gives c";
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(feeder.Done());
}

// Windows has no FIFOs (and other reasons for its refusals).
#ifndef _WIN32
TEST_F(ReplaySourceTest, UsedUpEventsEndAtTheNextAskAndAFailedShotGoesOn) {
  // Names a picture cannot go to. A FIFO or a device must stay what it is:
  // the picture is never renamed onto it.
  // (Each ends in .png, as every name a replay may write does.)
  ASSERT_EQ(mkfifo((dir_ / "fifo.png").c_str(), 0644), 0);
  // Together with the FIFO and the plain file this makes three entries in the folder, the number
  // expected again at the end.
  fs::create_directory(dir_ / "folder.png");
  std::FILE* plain = std::fopen((dir_ / "plain").c_str(), "wb");
  ASSERT_NE(plain, nullptr);
  std::fclose(plain);
  struct Case {
    std::string file;
    std::string reason;
  };
  // The first two reasons are the system's own error texts, for a missing folder and for a plain
  // file used as one. The last two come from looking at what already has the name.
  const Case cases[] = {
      {"/nonexistent-dir/x.png", "No such file or directory"},
      {(dir_ / "plain" / "x.png").string(), "Not a directory"},
      {(dir_ / "folder.png").string(), "it is a directory"},
      {(dir_ / "fifo.png").string(), "a file of that name exists already"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    platform::ScreenState screen;
    auto script = ParseReplay(kReplayHead + "0 shot \"" + c.file + "\"\n1 key Esc\n", "r.rep");
    platform::ReplaySource feeder(std::move(script));
    platform::Screenshots shots(screen, ".", {.replay_may_leave_folder = true});
    platform::Keyboard kb;
    kb.SetSource(&feeder);
    kb.SetShotTaker(&shots);
    testing::internal::CaptureStderr();
    // The first ask meets the shot, which fails, and then still counts as the one empty ask before
    // Esc. The second gives Esc, and the third finds no event left and ends the program even
    // without an end line.
    EXPECT_FALSE(kb.Take().has_value());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "lander: cannot write picture " + c.file + ": " + c.reason + "\n");
    EXPECT_EQ(kb.Take(), KeyEvent::Char(27));
    EXPECT_THROW(kb.Take(), platform::ProgramExit);
  }
  // Opening a FIFO or renaming over it could each pass for a written picture, so its kind is
  // checked after all the cases.
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo.png"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 3) << "no picture left behind";
}
#endif

TEST(Recorder, CountsEmptyAsksAndFlushesEveryEvent) {
  testing_support::MemoryFile out;
  {
    platform::Recorder rec(out.file(), "mem");
    // Reads back what has reached the file so far, so each check also shows that nothing waits in
    // a buffer.
    auto text = [&] { return out.Text(); };
    EXPECT_EQ(text(), kReplayHead);
    rec.OnAsk(std::nullopt);
    rec.OnAsk(KeyEvent{KeyEvent::kNoText, {}});  // a key without a text is no key
    rec.OnAsk(KeyEvent::Ext(platform::keys::kUp));
    EXPECT_EQ(text(), kReplayHead + "2 key Up\n") << "written at once";
    rec.OnAsk(std::nullopt);
    // A shot writes out the gap counted so far and starts the count again: one empty ask gives "1
    // shot", and the quote key that follows gets 0.
    rec.OnShot("lander-0001.png");
    rec.OnAsk(KeyEvent::Char('"'));
    rec.OnAsk(KeyEvent{KeyEvent::kBreak, {}});
    rec.OnShot("my shot.png");
    rec.OnAsk(std::nullopt);
    rec.OnAsk(std::nullopt);
    rec.Finish();
    // A second call must add nothing, or the file would hold two end lines.
    rec.Finish();
    EXPECT_EQ(text(), kReplayHead +
                          "2 key Up\n"
                          "1 shot lander-0001.png\n"
                          "0 key \"\\\"\"\n"
                          "0 key Break\n"
                          "0 shot \"my shot.png\"\n"
                          "2 end\n");
    // Counts the calls of OnAsk, empty ones included; the two shots are not asks.
    EXPECT_EQ(rec.asks(), 8u);
    // What it wrote is a replay of the same asks.
    auto script = ParseReplay(text(), "mem");
    EXPECT_EQ(script.events.size(), 6u);
  }
}

// Sees every ask: what was taken, in order; and passes it on to a recorder.
struct AskLog : platform::AskObserver {
  // Not owned, and may be null when nobody else is to hear of the asks.
  platform::AskObserver* next = nullptr;
  std::vector<std::string> asks;
  void OnAsk(const std::optional<KeyEvent>& taken) override {
    // An empty ask is logged as "-", which a typed minus would look like too, so the sessions
    // compared here do not type one.
    asks.push_back(!taken ? "-" : taken->kind == KeyEvent::kText ? taken->text : taken->kind == KeyEvent::kBreak ? "break" : "none");
    if (next) next->OnAsk(taken);
  }
};

TEST(ReplayRoundTrip, ARecordedSessionPlaysBackAskForAskAndPictureForPicture) {
  // Sets the folder that relative paths start from. It holds for the whole process, so it outlasts
  // this test.
  fs::current_path(fs::path(LANDER_SOURCE_DIR) / "data");
  // Record: a session driven by a script, with every kind of key.
  testing_support::MemoryFile out;
  game::GameState g1;
  testing_support::TestMachine first;
  AskLog log1;
  platform::Recorder recorder(out.file(), "mem");
  // Only one observer is set on the keyboard, so the recorder hangs behind the log and both hear
  // the same asks in the same order.
  log1.next = &recorder;
  testing_support::KeyboardOf(first.m()).SetObserver(&log1);
  auto& s = first.script();
  s.Char(' ', 3).Type("  y\r", 2).Char('k', 1);
  // The key without a text is put in on purpose: it is the one ask that a record cannot give back
  // as it was.
  s.Idle(20).Ext(platform::keys::kUp).Idle(5).Key(KeyEvent{KeyEvent::kNoText, {}}).Ext(75, 2).Key(KeyEvent{KeyEvent::kBreak, {}});
  s.Ext(77, 7).Idle(40).Ext(platform::keys::kUp).Char(27, 30);
  s.Type("maybe\r", 4).Type("n\r", 1);
  auto outcome1 = screens_check::RunGame(g1, first);
  // Writes the end line with the empty asks still pending, so it has to come before the text is
  // read.
  recorder.Finish();
  const std::string record = out.Text();
  // These assertions make sure that the recorded session was a full one. Two runs that both broke
  // off early could otherwise agree and pass.
  ASSERT_EQ(outcome1.status, 0);
  ASSERT_TRUE(first.script().Done());
  ASSERT_NE(first.ConsoleText().find("Thank you"), std::string::npos) << "the session ends at the farewell";
  ASSERT_GT(log1.asks.size(), 120u);

  // Play it back on a fresh machine.
  game::GameState g2;
  testing_support::TestMachine second;
  // The record is the only input of the second run; no script is given to that machine.
  platform::ReplaySource feeder(ParseReplay(record, "mem"));
  testing_support::KeyboardOf(second.m()).SetSource(&feeder);
  AskLog log2;
  testing_support::KeyboardOf(second.m()).SetObserver(&log2);
  auto outcome2 = screens_check::RunGame(g2, second);

  EXPECT_EQ(outcome2.status, 0);
  // The key without a text is recorded as an empty ask: that is the only difference.
  std::vector<std::string> want = log1.asks;
  // The recorder counts such a key as an empty ask, so the expected list is changed in the same
  // way before it is compared.
  for (auto& a : want) {
    if (a == "none") a = "-";
  }
  EXPECT_EQ(log2.asks, want);
  EXPECT_EQ(platform::PictureHash(testing_support::ScreenOf(second.m())), platform::PictureHash(testing_support::ScreenOf(first.m())));
  EXPECT_EQ(second.ConsoleText(), first.ConsoleText());
  EXPECT_EQ(g2.lander_x, g1.lander_x);
  EXPECT_EQ(g2.lander_y, g1.lander_y);
  EXPECT_EQ(g2.pad_x, g1.pad_x);
  EXPECT_EQ(g2.answer, "n");
  // A run that drew more or fewer random numbers would end in another state, even if its picture
  // happened to look the same.
  EXPECT_EQ(second.m().random().state(), first.m().random().state());
}

}  // namespace
