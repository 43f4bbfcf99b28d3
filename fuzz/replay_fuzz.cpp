// Fuzzer of the replay reader: any text is refused with a message or read into events that name their keys back.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/input/replay.h"

namespace {

const char* const kName = "fuzz.replay";

// A key with a replay name reads back from that name as the same key.
void CheckNamesBack(const platform::KeyEvent& key, const char* where) {
  const auto name = platform::KeyName(key);
  if (!name) {
    LANDER_FUZZ_CHECK(key.kind == platform::KeyEvent::kNoText, "%s: a key with text has no name", where);
    return;
  }
  const auto back = platform::KeyFromName(*name);
  LANDER_FUZZ_CHECK(back && *back == key, "%s: the name '%s' does not read back as its key", where, name->c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // The input as a key name, as the key events of a replay spell them.
  if (size <= 64) {
    if (auto key = platform::KeyFromName(text)) CheckNamesBack(*key, "key name");
  }

  try {
    const platform::ReplayScript script = platform::ParseReplay(text, kName);
    LANDER_FUZZ_CHECK(script.events.size() <= platform::kMaxReplayEvents, "%zu events", script.events.size());
    for (const platform::ReplayEvent& e : script.events) {
      LANDER_FUZZ_CHECK(e.gap <= platform::kMaxReplayGap, "a gap of %llu asks",
                        static_cast<unsigned long long>(e.gap));
      switch (e.kind) {
        case platform::ReplayEvent::kKey: CheckNamesBack(e.Key(), "replay key"); break;
        case platform::ReplayEvent::kShot:
          LANDER_FUZZ_CHECK(e.shot < script.shots.size(), "shot %u of %zu", e.shot, script.shots.size());
          LANDER_FUZZ_CHECK(!script.shots[e.shot].empty(), "a shot without a file name");
          break;
        case platform::ReplayEvent::kEnd: break;
        default: LANDER_FUZZ_CHECK(false, "an event of kind %d", int{e.kind});
      }
    }
  } catch (const platform::ReplayError& e) {
    // Refused with the file and the line it stopped at.
    const std::string what = e.what();
    LANDER_FUZZ_CHECK(what.rfind(std::string(kName) + ":", 0) == 0, "refused without the file name: %s",
                      what.c_str());
    LANDER_FUZZ_CHECK(what.size() > std::string_view(kName).size() + 2, "refused without a message");
  }
  return 0;
}
