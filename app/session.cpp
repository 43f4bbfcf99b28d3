// The composition root: builds the machine for a run, wires its key source, recorder, trace and pictures, and catches every end.
#include "app/session.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "flight/trace.h"
#include "game/chain.h"
#include "platform/input/kept_run.h"
#include "platform/input/replay.h"
#include "platform/input/replay_then_live.h"
#include "platform/system/system.h"
#include "platform/ends/errors.h"
#include "platform/names/shown_name.h"
#include "platform/ends/stop_signals.h"

namespace app {

namespace {

// A file the options name, opened for writing once the run is known to go
// ahead. A named pipe with no reader is refused instead of waiting for one.
struct OutFile {
  std::FILE* f = nullptr;
  std::string made;  // the name of the file this run made, until the run goes ahead
  OutFile() = default;
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  ~OutFile() {
    if (f) std::fclose(f);
  }
  // Opens without emptying; Empty follows once every output is open.
  bool Open(const std::string& path) {
    platform::system::Failure why;
    bool created = false;
    f = platform::system::OpenOutput(path, &why, &created);
    if (created) made = path;
    if (f) {
      // Locked for the run: two games writing one file would leave neither's lines.
      if (platform::system::LockForWriting(f).fault != platform::system::Fault::kBusy) return true;
      std::fprintf(stderr, "lander: %s is in use: another game is writing it; nothing was written\n",
                   platform::ShownName(path).c_str());
      Abandon();
      return false;
    }
    if (why.fault == platform::system::Fault::kNoReader) {
      std::fprintf(stderr, "lander: %s is a named pipe that nobody reads; start its reader first\n",
                   platform::ShownName(path).c_str());
    } else {
      std::fprintf(stderr, "lander: %s cannot be written: %s\n", platform::ShownName(path).c_str(),
                   why.reason.c_str());
    }
    return false;
  }
  // A plain file starts empty; a pipe or a device has nothing to empty.
  void Empty() {
    if (f) platform::system::EmptyIfPlainFile(f);
    made.clear();
  }
  // The run does not go ahead: a file it made is taken back.
  void Abandon() {
    if (f) std::fclose(f);
    f = nullptr;
    if (!made.empty()) platform::system::RemoveFile(made);
    made.clear();
  }
};

// Counts the flight frames for the timedemo (page copies of the landing
// message and of GAME OVER are no flight frames) and passes them on.
struct FrameCounter final : flight::FlightObserver {
  flight::FlightObserver* trace = nullptr;
  flight::FlightObserver* other = nullptr;
  std::uint64_t frames = 0;
  void OnNewRound(const game::GameState& g) override {
    if (trace) trace->OnNewRound(g);
    if (other) other->OnNewRound(g);
  }
  void OnFrame(const game::GameState& g, const char* outcome) override {
    ++frames;
    if (trace) trace->OnFrame(g, outcome);
    if (other) other->OnFrame(g, outcome);
  }
};

// Two who see every ask: the record the player asked for and the kept run.
struct BothSee final : platform::AskObserver {
  platform::AskObserver* first = nullptr;
  platform::AskObserver* second = nullptr;
  void OnAsk(const std::optional<platform::KeyEvent>& taken) override {
    first->OnAsk(taken);
    second->OnAsk(taken);
  }
  void OnShot(const std::string& file) override {
    first->OnShot(file);
    second->OnShot(file);
  }
};

// A notice for the player, who started the game from a terminal or a menu:
// said once on standard output, beside the game.
void Say(const std::string& text) {
  std::printf("lander: %s\n", text.c_str());
  std::fflush(stdout);
}

}  // namespace

struct Session::Parts {
  std::optional<platform::ReplayScript> script;
  OutFile record_file;
  OutFile trace_file;
  std::unique_ptr<platform::ReplaySource> replay;
  std::unique_ptr<platform::FdInputStream> stdin_stream;
  std::unique_ptr<platform::StreamKeySource> stream_source;
  std::unique_ptr<platform::Recorder> recorder;
  std::unique_ptr<flight::TraceWriter> trace;
  FrameCounter counter;
  std::optional<platform::ReplayScript> kept;  // the run that comes back
  std::unique_ptr<platform::ReplayThenLive> back;
  std::unique_ptr<platform::RunKeeper> keeper;
  BothSee both;
  // How far each step before the start went: a step that did not reach its
  // end failed, and the session cannot start after it.
  enum class Step { kNotTried, kFailed, kDone };
  Step prepare = Step::kNotTried;
  Step outputs = Step::kNotTried;
};

Session::Session(SessionConfig config) : config_(std::move(config)), parts_(std::make_unique<Parts>()) {}

Session::~Session() {
  // The machine goes before the sources and outputs it points at.
  machine_.reset();
}

bool Session::Prepare(int* status) {
  Parts& p = *parts_;
  p.prepare = Parts::Step::kFailed;
  if (config_.keys == SessionConfig::Keys::kReplay) {
    try {
      p.script = platform::LoadReplay(config_.replay);
    } catch (const platform::ReplayError& e) {
      std::fprintf(stderr, "%s\n", platform::ShownName(e.what()).c_str());
      *status = 2;
      return false;
    }
  }
  if (config_.keys == SessionConfig::Keys::kWindow && !config_.keep_folder.empty()) {
    const std::string path = platform::system::InFolder(config_.keep_folder, platform::kKeptRunFile);
    platform::KeptRun kept = platform::LoadKeptRun(path, config_.keep_version);
    // Said once: a run to come back to, or why the one kept cannot.
    if (kept.found && !kept.script) {
      Say("the run left unfinished cannot come back: " + platform::ShownName(kept.why) + "; a new one starts");
    } else if (!config_.resume) {
      if (kept.found) Say("a run was left unfinished; lander --resume comes back to it");
    } else if (!kept.found) {
      Say("there is no run to come back to; a new one starts");
    } else {
      p.kept = std::move(kept.script);
    }
  }
  // No output may be an input or another output, however its name is
  // spelled: a trace over the replay or the title file, or a record and a
  // trace into one file, would destroy what the player has.
  struct Named {
    std::string what;
    std::string path;
  };
  std::vector<Named> named;
  if (config_.keys == SessionConfig::Keys::kReplay) named.push_back({"--replay", config_.replay});
  if (!config_.record.empty()) named.push_back({"--record", config_.record});
  if (!config_.trace.empty()) named.push_back({"--trace", config_.trace});
  for (const std::string& title : config_.title_files) named.push_back({"the title file", title});
  if (!config_.shot_folder.empty()) named.push_back({"the screenshot folder", config_.shot_folder});
  std::vector<std::optional<platform::system::FileIdentity>> ids;
  for (const Named& n : named) ids.push_back(platform::system::IdentityOf(n.path));
  for (std::size_t i = 0; i < named.size(); ++i) {
    for (std::size_t j = i + 1; j < named.size(); ++j) {
      if (!ids[i] || !ids[j] || !(*ids[i] == *ids[j]) || ids[i]->device) continue;
      if (named[i].what == named[j].what) continue;  // the same kind twice: two title files that are one
      std::fprintf(stderr, "lander: %s %s and %s %s are the same file; nothing was written\n", named[i].what.c_str(),
                   platform::ShownName(named[i].path).c_str(), named[j].what.c_str(),
                   platform::ShownName(named[j].path).c_str());
      *status = 2;
      return false;
    }
  }
  p.prepare = Parts::Step::kDone;
  return true;
}

bool Session::OpenOutputs(int* status) {
  Parts& p = *parts_;
  p.outputs = Parts::Step::kFailed;
  if (!config_.record.empty() && !p.record_file.Open(config_.record)) {
    *status = 2;
    return false;
  }
  if (!config_.trace.empty() && !p.trace_file.Open(config_.trace)) {
    // Nothing is written: a record made for this run goes again.
    p.record_file.Abandon();
    *status = 2;
    return false;
  }
  if (config_.keys == SessionConfig::Keys::kWindow && !config_.keep_folder.empty()) {
    p.keeper = std::make_unique<platform::RunKeeper>(config_.keep_folder, config_.keep_version);
    std::string why;
    if (!p.keeper->Open(&why)) {
      std::fprintf(stderr, "lander: the run cannot be kept in %s: %s\n",
                   platform::ShownName(config_.keep_folder).c_str(), why.c_str());
      p.keeper.reset();
    }
  }
  // Emptied only once both are open, so a failure leaves either as it was.
  p.record_file.Empty();
  p.trace_file.Empty();
  p.outputs = Parts::Step::kDone;
  return true;
}

void Session::Start(platform::Presenter& presenter) {
  Parts& p = *parts_;
  // A replay that could not be read, or an output that could not be opened,
  // is no run: going on would play from the keyboard, or lose the record.
  int status = 0;
  using Step = Parts::Step;
  if (p.prepare == Step::kFailed || (p.prepare == Step::kNotTried && !Prepare(&status)))
    throw std::logic_error("a session whose Prepare failed cannot start");
  if (p.outputs == Step::kFailed || (p.outputs == Step::kNotTried && !OpenOutputs(&status)))
    throw std::logic_error("a session whose outputs could not be opened cannot start");
  platform::MachineSetup setup;
  setup.fps = config_.fps;
  setup.realtime = config_.realtime;
  setup.console = config_.console;
  setup.shot_folder = config_.shot_folder;
  setup.shot_rules = config_.shot_rules;
  setup.enlarge_player_shots = config_.enlarge_player_shots;
  setup.data_folder = config_.data_folder;
  setup.text_file = config_.text_file;
  machine_ = std::make_unique<platform::Machine>(presenter, setup);
  platform::Machine& m = *machine_;

  switch (config_.keys) {
    case SessionConfig::Keys::kWindow:
      if (p.kept) {
        p.back = std::make_unique<platform::ReplayThenLive>(std::move(*p.kept));
        // Back where the player left: from this ask the run that came back is the kept one.
        if (p.keeper) p.keeper->WaitForHandOver();
        p.back->WhenLive([keeper = p.keeper.get()] {
          if (keeper) keeper->TakeOver();
        });
        m.UseKeySource(p.back.get());
      }
      break;
    case SessionConfig::Keys::kReplay:
      if (p.script) p.replay = std::make_unique<platform::ReplaySource>(std::move(*p.script));
      m.UseKeySource(p.replay.get());
      break;
    case SessionConfig::Keys::kStdin: {
      platform::InputStream* stream = config_.stream;
      if (!stream) {
        std::function<void()> wait;
        // While a pipe is slow the window still shows its picture and answers.
        if (config_.realtime) wait = [&m] { m.Breathe(); };
        p.stdin_stream = std::make_unique<platform::FdInputStream>(0, std::move(wait));
        stream = p.stdin_stream.get();
      }
      p.stream_source = std::make_unique<platform::StreamKeySource>(*stream);
      m.UseKeySource(p.stream_source.get());
      break;
    }
    case SessionConfig::Keys::kSource:
      m.UseKeySource(config_.source);
      break;
  }
  if (config_.shot_taker) m.UseShotTaker(config_.shot_taker);
  if (p.record_file.f) {
    p.recorder = std::make_unique<platform::Recorder>(p.record_file.f, config_.record);
    m.UseAskObserver(p.recorder.get());
  }
  if (p.keeper) {
    p.both.first = p.keeper.get();
    p.both.second = p.recorder.get();
    m.UseAskObserver(p.recorder ? static_cast<platform::AskObserver*>(&p.both) : p.keeper.get());
  }
  if (p.trace_file.f) p.trace = std::make_unique<flight::TraceWriter>(p.trace_file.f, config_.trace);
  p.counter.trace = p.trace.get();
  p.counter.other = config_.flight_observer;
}

int Session::Play(game::Screen first) {
  return Play([this, first](game::GameState& g, platform::Machine& m) {
    game::RunChain(g, m, &parts_->counter, first);
  });
}

int Session::Play(const std::function<void(game::GameState&, platform::Machine&)>& body) {
  platform::Machine& m = *machine_;
  int status = 0;
  const auto started = std::chrono::steady_clock::now();
  try {
    try {
      body(state_, m);
    } catch (const platform::RuntimeError& e) {
      error_stopped_ = e.code();
      m.ErrorStop(e);
    }
  } catch (const platform::ProgramExit& e) {
    status = e.status;
    // A run that came to its end has nothing to come back to; one left
    // before it (the window closed, a signal) is kept to its last ask.
    if (parts_->keeper) e.over ? parts_->keeper->Over() : parts_->keeper->Left();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lander: internal error: %s\n", e.what());
    if (parts_->keeper) parts_->keeper->Left();
    status = 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (config_.console.out) std::fflush(config_.console.out);
  if (parts_->recorder) parts_->recorder->Finish();
  bool output_failed = (parts_->recorder && parts_->recorder->failed()) || (parts_->trace && parts_->trace->failed());
  if (config_.timedemo) {
    const auto frames = parts_->counter.frames;
    const double rate = seconds > 0 ? static_cast<double>(frames) / seconds : 0.0;
    std::clearerr(stdout);
    std::printf("%llu flight frames in %.3f seconds: %.1f frames per second\n",
                static_cast<unsigned long long>(frames), seconds, rate);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::fprintf(stderr, "lander: the timedemo's result could not be written to standard output: %s\n",
                   std::strerror(errno));
      output_failed = true;
    }
  }
  // The game went on to its end; the status says that what it was asked to
  // write is not all there.
  if (status == 0 && output_failed) status = kOutputFailedStatus;
  return status;
}

int Session::Run(const PresenterFactory& open_presenter) {
  int status = 0;
  if (!Prepare(&status)) return status;
  std::string why;
  owned_presenter_ = open_presenter(&why);
  if (!owned_presenter_) {
    // The window's reason usually says already what failed; say it once.
    constexpr std::string_view kWhat = "cannot open a window";
    if (why.empty()) why = "no display";
    if (std::string_view(why).substr(0, kWhat.size()) != kWhat) why = std::string(kWhat) + ": " + why;
    std::fprintf(stderr, "lander: %s\n(--headless --replay FILE plays without one)\n", why.c_str());
    return 1;
  }
  // After the window: a window library may put in handlers of its own.
  if (config_.handle_stop_signals) platform::InstallStopSignalHandlers();
  // Only now, with the run sure to go ahead, are the outputs made or emptied.
  if (!OpenOutputs(&status)) return status;
  Start(*owned_presenter_);
  return Play();
}

void Session::Reset() {
  if (config_.keys != SessionConfig::Keys::kSource || parts_->recorder || parts_->trace)
    throw std::logic_error("only a run with keys from its caller's source and no outputs can be reset");
  state_ = game::GameState{};
  error_stopped_.reset();
  parts_->counter.frames = 0;
  machine_->Reset();
}

std::uint64_t Session::flight_frames() const { return parts_->counter.frames; }

}  // namespace app
