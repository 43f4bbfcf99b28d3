// Fuzzer of the whole game, headless: any key stream for a bounded number of asks keeps every count in range.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "fuzz_support.h"
#include "state/state.h"

#ifndef LANDER_SOURCE_DIR
#define LANDER_SOURCE_DIR "."
#endif

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMaxAsks = 20'000;

fs::path g_dir;

// The counts of the game stay in their ranges: lives 0 to 3 and wins not
// negative during a game, at most ten scores, and the table's unused
// entries as they were at start.
void CheckGame(const game::GameState& g, const char* where) {
  LANDER_FUZZ_CHECK(g.lives >= 0 && g.lives <= 3, "%s: lives %d", where, g.lives);
  LANDER_FUZZ_CHECK(g.wins >= 0, "%s: wins %d", where, g.wins);
}

void CheckTable(const game::GameState& g, const char* where) {
  LANDER_FUZZ_CHECK(g.score_count >= 0 && g.score_count <= 10, "%s: score_count %d", where, g.score_count);
  for (int i = g.score_count; i < 10; ++i) {
    const game::ScoreEntry& e = g.score_table[static_cast<std::size_t>(i)];
    LANDER_FUZZ_CHECK(e.name == platform::Field<20>{} && e.wins == 0, "%s: unused entry %d was written", where,
                      i + 1);
  }
}

class Watch : public flight::FlightObserver {
 public:
  void OnNewRound(const game::GameState& g) override { CheckGame(g, "new round"); }
  void OnFrame(const game::GameState& g, const char*) override {
    CheckGame(g, "flight frame");
    CheckTable(g, "flight frame");
  }
};

// The input as keys at asks of the keyboard: a byte from 0xC0 up is a run of
// asks without a key, any other byte a key (codes below 0x80 the character,
// then the flight's and the editor's extended keys, a break, a key without
// a text, and the rest of the extended keys).
class Player : public platform::KeySource {
 public:
  explicit Player(fuzz::Bytes& in) : in_(in) {}
  void LookAt(const game::GameState& g, const platform::ScreenState& s) {
    g_ = &g;
    s_ = &s;
  }
  void OnAsk(platform::Keyboard& keyboard, platform::AskFor) override {
    CheckTable(*g_, "ask");
    fuzz::CheckCursor(*s_, "ask");
    if (++asks_ > kMaxAsks) throw platform::ProgramExit{0};
    if (idle_ > 0) {
      --idle_;
      return;
    }
    if (in_.Empty()) throw platform::ProgramExit{0};
    const std::uint8_t b = in_.Next();
    using platform::KeyEvent;
    namespace keys = platform::keys;
    static constexpr std::uint8_t kScans[] = {keys::kUp,   keys::kLeft, keys::kRight, keys::kDown,
                                              keys::kHome, keys::kEnd,  keys::kDel,   keys::kIns};
    if (b < 0x80) {
      keyboard.Push(KeyEvent::Char(b));
    } else if (b < 0x88) {
      keyboard.Push(KeyEvent::Ext(kScans[b - 0x80]));
    } else if (b == 0x88) {
      keyboard.Push(KeyEvent{KeyEvent::kBreak, {}});
    } else if (b == 0x89) {
      keyboard.Push(KeyEvent{KeyEvent::kNoText, {}});
    } else if (b < 0xC0) {
      keyboard.Push(KeyEvent::Ext(static_cast<std::uint8_t>(keys::kF1 + (b - 0x8A))));
    } else {
      idle_ = std::uint64_t{b - 0xBFu} * 4 - 1;
    }
  }

 private:
  fuzz::Bytes& in_;
  const game::GameState* g_ = nullptr;
  const platform::ScreenState* s_ = nullptr;
  std::uint64_t asks_ = 0;
  std::uint64_t idle_ = 0;
};

void RemoveDir() {
  std::error_code ec;
  if (!g_dir.empty()) fs::remove_all(g_dir, ec);
}

// The arguments as libFuzzer will read them once the folder has changed:
// relative corpus folders, input files and the paths of a few flags made
// absolute, and findings written where the fuzzer was started.
std::vector<std::string> g_args;
std::vector<char*> g_argv;

void AnchorArguments(int* argc, char*** argv, const fs::path& cwd) {
  static constexpr std::string_view kPathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                                    "-features_dir=", "-merge_control_file="};
  auto absolute = [&cwd](std::string_view p) {
    return p.empty() || p[0] == '/' ? std::string(p) : (cwd / p).string();
  };
  bool has_prefix = false;
  g_args.emplace_back((*argv)[0]);
  for (int i = 1; i < *argc; ++i) {
    std::string a = (*argv)[i];
    if (!a.empty() && a[0] != '-') {
      a = absolute(a);
    } else {
      for (std::string_view flag : kPathFlags) {
        if (a.rfind(flag, 0) != 0) continue;
        has_prefix = has_prefix || flag == kPathFlags[0];
        std::string value = a.substr(flag.size());
        a = std::string(flag) + (value.empty() && flag == kPathFlags[0] ? cwd.string() + "/" : absolute(value));
      }
    }
    g_args.push_back(std::move(a));
  }
  if (!has_prefix) g_args.push_back(std::string(kPathFlags[0]) + cwd.string() + "/");
  for (std::string& a : g_args) g_argv.push_back(a.data());
  g_argv.push_back(nullptr);
  *argc = static_cast<int>(g_args.size());
  *argv = g_argv.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The game reads LOGO.DIZ from the current directory: a folder of our own
  // holds the shipped one, and the game runs in it.
  std::string templ = (fs::temp_directory_path() / "lander-fuzz-XXXXXX").string();
  if (!mkdtemp(templ.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  g_dir = templ;
  std::atexit(RemoveDir);
  std::error_code ec;
  fs::copy_file(fs::path(LANDER_SOURCE_DIR) / "data" / "LOGO.DIZ", g_dir / "LOGO.DIZ", ec);
  if (ec) std::ofstream(g_dir / "LOGO.DIZ", std::ios::binary) << "   LANDER\r\n\r\n  a fuzzed game\r\n";
  AnchorArguments(argc, argv, fs::current_path());
  fs::current_path(g_dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  // The first byte: whether a player sits at the keyboard and the screen
  // (the error stop then waits for a key).
  const bool redirected = (in.Next() & 1) != 0;
  // One run for each answer, built at the first input that needs it and put
  // back as new for every other; the player reads the state and the screen
  // of the run it plays.
  static Watch watch;
  static fuzz::QuietSession runs[2] = {fuzz::QuietSession(false, &watch), fuzz::QuietSession(true, &watch)};
  Player player(in);
  app::Session& session = runs[redirected].Fresh(&player);
  player.LookAt(session.state(), session.machine().screen());
  const int status = session.Play();
  LANDER_FUZZ_CHECK(status == 0, "the program ended with status %d", status);
  CheckTable(session.state(), "at the end");
  LANDER_FUZZ_CHECK(!session.machine().FileIsOpen(), "the title file is still open");
  return 0;
}
