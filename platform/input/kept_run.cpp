// The run the window keeps: written as it grows, read back with what a killed game may have left.
#include "platform/input/kept_run.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/input/replay_then_live.h"
#include "platform/system/system.h"

namespace platform {

namespace {

// A kept run is never larger than the replay format allows and its marks:
// more is no kept run of this game.
constexpr std::size_t kMaxKeptBytes = std::size_t{256} << 20;

std::optional<std::uint64_t> AsksOfMark(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.substr(0, kAsksLine.size()) != kAsksLine) return std::nullopt;
  line.remove_prefix(kAsksLine.size());
  if (line.empty() || line.size() > 10) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : line) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n <= kMaxReplayAsks ? std::optional(n) : std::nullopt;
}

constexpr auto kMarkEvery = std::chrono::seconds(1);

}  // namespace

ReplayScript ParseKeptRun(std::string_view bytes, const std::string& name, const std::string& version) {
  // A last line without its end is one the game was writing when it stopped.
  const std::size_t end = bytes.rfind('\n');
  bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(0, end + 1);
  ReplayScript script = ParseReplay(bytes, name);
  // The second line says which game kept it: another version may play the same keys otherwise.
  std::string_view rest = bytes.substr(bytes.find('\n') + 1);
  std::string_view second = rest.substr(0, rest.find('\n'));
  if (!second.empty() && second.back() == '\r') second.remove_suffix(1);
  if (second.substr(0, kKeptByLine.size()) != kKeptByLine) {
    throw ReplayError(name, 2, "not a run kept by this game");
  }
  const std::string_view kept_by = second.substr(kKeptByLine.size());
  if (kept_by != version) {
    throw ReplayError(name, 2, "kept by lander " + std::string(kept_by).substr(0, 40) + ", and this is lander " + version);
  }
  // The keys up to an end, should a record that ended be here, and the asks to that end.
  std::uint64_t left_at = AsksBeforeEnd(script);
  std::size_t keys = 0;
  while (keys < script.events.size() && script.events[keys].kind != ReplayEvent::kEnd) ++keys;
  script.events.resize(keys);
  const std::uint64_t keyed = AsksBeforeEnd(script);
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t next = bytes.find('\n', at);
    if (next == std::string_view::npos) next = bytes.size();
    if (auto n = AsksOfMark(bytes.substr(at, next - at)); n && *n > left_at) left_at = *n;
    at = next + 1;
  }
  ReplayEvent e;
  e.kind = ReplayEvent::kEnd;
  e.gap = left_at - keyed;
  script.events.push_back(e);
  return script;
}

KeptRun LoadKeptRun(const std::string& path, const std::string& version) {
  KeptRun kept;
  if (system::WhatIsAt(path) == system::NameKind::kFree) return kept;
  kept.found = true;
  std::FILE* f = system::OpenForReading(path);
  if (!f) {
    kept.why = std::string("it cannot be read: ") + std::strerror(errno);
    return kept;
  }
  std::string bytes;
  std::vector<char> block(std::size_t{1} << 16);
  bool bad = false;
  for (;;) {
    const std::size_t n = std::fread(block.data(), 1, block.size(), f);
    bytes.append(block.data(), n);
    if (bytes.size() > kMaxKeptBytes) {
      kept.why = "it is larger than any run the game keeps";
      bad = true;
      break;
    }
    if (n < block.size()) {
      if (std::ferror(f)) {
        kept.why = std::string("it cannot be read: ") + std::strerror(errno);
        bad = true;
      }
      break;
    }
  }
  std::fclose(f);
  if (bad) return kept;
  try {
    kept.script = ParseKeptRun(bytes, path, version);
  } catch (const ReplayError& e) {
    kept.why = e.what();
  }
  return kept;
}

RunKeeper::RunKeeper(std::string folder, std::string version, KeepLimits limits)
    : folder_(std::move(folder)), version_(std::move(version)), limits_(limits) {}

RunKeeper::~RunKeeper() {
  recorder_.reset();
  marks_.reset();
  if (out_) std::fclose(out_);
  if (!taken_over_ && !temp_.empty()) system::RemoveFile(temp_);
}

bool RunKeeper::Open(std::string* why) {
  system::MakeFolders(folder_);
  out_ = system::CreateTemporaryFile(folder_, &temp_, why);
  if (!out_) return false;
  recorder_ = std::make_unique<Recorder>(out_, path());
  marks_ = std::make_unique<LineOutput>(out_, "kept run", path());
  marks_->Write(std::string(kKeptByLine) + version_ + "\n");
  return true;
}

void RunKeeper::OnAsk(const std::optional<KeyEvent>& taken) {
  if (!out_) return;
  if ((taken && KeyName(*taken) && ++events_ >= limits_.events) || recorder_->asks() + 1 >= limits_.asks) {
    std::fprintf(stderr, "lander: this run has grown past what a record holds; it is no longer kept\n");
    return Stop(true);
  }
  recorder_->OnAsk(taken);
  // A full disk is said once by the output; what is there stays as the last good record.
  if (recorder_->failed() || marks_->failed()) return Stop(false);
  if (!taken_over_) {
    if (first_key_takes_over_ && recorder_->gap() == 0) TakeOver();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (recorder_->gap() > 0 && now - last_mark_ >= kMarkEvery) {
    Mark();
    last_mark_ = now;
  }
  if (now - last_sync_ >= kMarkEvery) {
    system::SyncToDisk(out_);
    last_sync_ = now;
  }
}

void RunKeeper::Mark() {
  if (!recorder_ || recorder_->gap() == 0 || recorder_->asks() == marked_) return;
  marked_ = recorder_->asks();
  marks_->Write(std::string(kAsksLine) + std::to_string(marked_) + "\n");
}

void RunKeeper::TakeOver() {
  if (!out_ || taken_over_) return;
  system::SyncToDisk(out_);
  if (system::RenameReplacing(temp_, path()).fault != system::Fault::kNone) {
    std::fprintf(stderr, "lander: the run cannot be kept as %s; it will not come back\n", path().c_str());
    Stop(false);
    return;
  }
  taken_over_ = true;
  last_sync_ = last_mark_ = std::chrono::steady_clock::now();
}

void RunKeeper::Left() {
  if (!out_) return;
  if (!taken_over_) return Stop(false);  // nothing played: an older kept run stays
  Mark();
  system::SyncToDisk(out_);
}

void RunKeeper::Over() {
  Stop(true);
}

void RunKeeper::Stop(bool forget) {
  if (!out_) return;
  recorder_.reset();
  marks_.reset();
  std::fclose(out_);
  out_ = nullptr;
  if (taken_over_ && forget) system::RemoveFile(path());
  if (!taken_over_) system::RemoveFile(temp_);
  temp_.clear();
}

}  // namespace platform
