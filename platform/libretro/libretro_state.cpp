// A libretro state: the run's record and where the run stood, written into a block of fixed size and read back.
#include "platform/libretro/libretro_state.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace platform::libretro {

namespace {
constexpr std::string_view kStateHeader = "lander-state 1\n";

// "NAME N\n" at the start of `text`; moves past it.
std::optional<std::uint64_t> Field(std::string_view& text, std::string_view name) {
  if (text.substr(0, name.size() + 1) != std::string(name) + " ") return std::nullopt;
  text.remove_prefix(name.size() + 1);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() + text.size() || *end != '\n') return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return value;
}
}  // namespace

void RunRecord::OnAsk(const std::optional<KeyEvent>& taken) {
  ++asks_;
  // A key without a text is no key to the game, and none to a replay.
  if (!taken || !KeyName(*taken)) {
    ++gap_;
    return;
  }
  script_.events.push_back(ReplayEvent::FromKey(*taken, gap_));
  gap_ = 0;
}

bool WriteState(const ReplayScript& script, std::uint64_t asks, std::uint64_t frames_since_ask,
                std::optional<int> pad_letter, void* out, std::size_t size) {
  std::string text(kStateHeader);
  text += "asks " + std::to_string(asks) + "\n";
  text += "frames " + std::to_string(frames_since_ask) + "\n";
  if (pad_letter && *pad_letter >= 0) text += "letter " + std::to_string(*pad_letter) + "\n";
  text += kReplayHeader;
  text += "\n";
  for (const ReplayEvent& e : script.events) {
    if (e.kind != ReplayEvent::kKey) continue;
    const auto name = KeyName(e.Key());
    if (!name) continue;
    text += std::to_string(e.gap) + " key " + *name + "\n";
    // Refused as soon as it cannot fit, so a long record costs no more than the block.
    if (text.size() > size) return false;
  }
  if (text.size() > size) return false;
  std::memcpy(out, text.data(), text.size());
  std::memset(static_cast<char*>(out) + text.size(), 0, size - text.size());
  return true;
}

std::optional<RunState> ReadState(const void* in, std::size_t size) {
  std::string_view text(static_cast<const char*>(in), size);
  text = text.substr(0, text.find('\0'));
  if (text.substr(0, kStateHeader.size()) != kStateHeader) return std::nullopt;
  text.remove_prefix(kStateHeader.size());
  RunState state;
  const auto asks = Field(text, "asks");
  const auto frames = Field(text, "frames");
  if (!asks || !frames) return std::nullopt;
  state.asks = *asks;
  state.frames_since_ask = *frames;
  if (const auto letter = Field(text, "letter")) {
    if (*letter >= 1000) return std::nullopt;
    state.pad_letter = static_cast<int>(*letter);
  }
  try {
    state.script = ParseReplay(text, "the state");
  } catch (const ReplayError&) {
    return std::nullopt;
  }
  std::uint64_t used = 0;
  for (const ReplayEvent& e : state.script.events) {
    if (e.kind != ReplayEvent::kKey) return std::nullopt;
    used += e.Asks();
  }
  if (used > state.asks) return std::nullopt;
  return state;
}

}  // namespace platform::libretro
