// The one place a run is put together: keys, record, trace, presenter and machine, and every end turned into an exit status.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flight/observer.h"
#include "state/screen.h"
#include "state/state.h"
#include "platform/host/presenter.h"
#include "platform/input/keyboard.h"
#include "platform/input/stdin_stream.h"
#include "platform/machine/machine.h"

namespace app {

// A plain description of a run.
struct SessionConfig {
  // Where keys come from: the window's keyboard (the presenter pushes them),
  // a replay file, redirected standard input, or a source a test or a tool
  // made (a script, an autopilot).
  enum class Keys { kWindow, kReplay, kStdin, kSource };
  Keys keys = Keys::kWindow;
  std::string replay;                         // kReplay: the file
  platform::KeySource* source = nullptr;      // kSource
  platform::InputStream* stream = nullptr;    // kStdin: a stream instead of descriptor 0 (tests)
  std::string record;                         // every ask written here, in the replay format
  std::string trace;                          // one JSON line per flight frame
  // Another observer of the flight beside the trace (tests, tools).
  flight::FlightObserver* flight_observer = nullptr;
  // Another taker of the pictures than the PNG writer (checks that hash them).
  platform::ShotTaker* shot_taker = nullptr;
  int fps = 60;
  bool realtime = false;  // false: nothing ever waits (headless)
  bool timedemo = false;  // print the flight frames per second at the end
  std::string shot_folder = ".";  // the player's pictures
  platform::ShotRules shot_rules; // what a replay's pictures may write
  // Makes the player's picture what the window showed; none: the mode's size.
  platform::Screenshots::Enlarge enlarge_player_shots;
  // The title files the game may read: no output may be one of them.
  std::vector<std::string> title_files = {"LOGO.DIZ"};
  std::string data_folder;        // the title text when the current directory has none
  std::string text_file;          // the title text's file where the host names it (a frontend's content)
  platform::Console console;      // where the console text goes
  // The program's own run: SIGINT, SIGTERM and SIGHUP end it at the next ask
  // or wait; a closed pipe or a full file fails the write instead of ending it.
  bool handle_stop_signals = false;
  // The window's run is kept in this folder as it is played, so that a run
  // left by a closed window or a killed game can come back (empty: not
  // kept); `keep_version` is the game's, and a run kept by another version
  // does not come back. `resume`: the run kept there is played back first.
  std::string keep_folder;
  std::string keep_version;
  bool resume = false;
};

// Exit status when an output the player named (the record, the trace, the
// timedemo's line) could not be written to its end; the game itself went on.
inline constexpr int kOutputFailedStatus = 3;

// Opens the presenter once the run is known to be good; nullptr with `why`
// set when it cannot (no display).
using PresenterFactory = std::function<std::unique_ptr<platform::Presenter>(std::string* why)>;

class Session {
 public:
  explicit Session(SessionConfig config);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The whole program: reads the replay and checks that no output is one of
  // the inputs or another output (status 2 on failure), opens the presenter
  // (status 1 without one), then the outputs (status 2 when one cannot be),
  // plays from the title and returns the exit status. Nothing is created or
  // emptied before the presenter is open.
  int Run(const PresenterFactory& open_presenter);

  // The same in steps, for tests and tools that hold the presenter: Prepare
  // and OpenOutputs (each false with the message said and `status` set),
  // Start with a presenter that outlives the session, then Play. Start does
  // the steps not done yet, and refuses (std::logic_error) a session whose
  // Prepare or OpenOutputs failed, whether it ran them or the caller did.
  bool Prepare(int* status);
  bool OpenOutputs(int* status);
  void Start(platform::Presenter& presenter);
  // Runs the chain from `first`, or any piece of the game, until the program
  // ends; a run-time error runs the error stop. Returns the exit status.
  int Play(game::Screen first = game::Screen::Title);
  int Play(const std::function<void(game::GameState&, platform::Machine&)>& body);

  // Puts the run back as Start left it, for another Play on the same machine
  // (the fuzzers run many short runs on one): a new game state, the machine
  // as built, no error stop, no frame counted. Only for runs whose keys come
  // from the caller's source and that record and trace nothing: a replay, a
  // stream or a file would go on from where they stopped.
  void Reset();

  platform::Machine& machine() { return *machine_; }
  game::GameState& state() { return state_; }
  // The number of the run-time error that ran the error stop, if one did.
  std::optional<int> error_stopped() const { return error_stopped_; }
  // Flight frames played (page copies of the landing message and of GAME OVER are none).
  std::uint64_t flight_frames() const;

 private:
  struct Parts;
  SessionConfig config_;
  game::GameState state_{};
  std::unique_ptr<Parts> parts_;
  std::unique_ptr<platform::Presenter> owned_presenter_;
  std::unique_ptr<platform::Machine> machine_;
  std::optional<int> error_stopped_;
};

}  // namespace app
