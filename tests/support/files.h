// Test support: temporary folders, whole files read and written, the pieces replay files are made of, and a stream that writes into memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/input/replay.h"

namespace testing_support {

// A folder of the test's own under the system's temporary folder, removed
// with everything in it.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "lander-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // Writes `bytes` to the file `name` in the folder; its full name.
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

// A temporary folder that is the current directory while it lives (the
// game reads LOGO.DIZ and writes its pictures there).
class WorkingFolder : public TempFolder {
 public:
  explicit WorkingFolder(const std::string& prefix = "lander-test");
  ~WorkingFolder();

 private:
  std::filesystem::path old_;
};

std::string Slurp(const std::filesystem::path& path);
void Spit(const std::filesystem::path& path, const std::string& bytes);

// Pieces of replays for runs of the program: the first line; the title's
// key, "y" and Enter at the menu and the story's key, after which the
// descent starts; and from the title to the farewell, a short flight given
// up with Esc, then "n".
inline const std::string kReplayHead = std::string(platform::kReplayHeader) + "\n";
inline const std::string kToTheFlight = "0 key \" \"\n0 key \"y\"\n0 key Enter\n0 key \" \"\n";
inline const std::string kToTheFarewell = kToTheFlight + "20 key Esc\n0 key \"n\"\n0 key Enter\n";

// The game's data folder in the source tree (LOGO.DIZ).
std::filesystem::path DataFolder();

// A stream whose bytes can be read back while it is still open, for the
// console, a trace or a record written by the code under test: a memory
// stream where the C library has one, else a temporary file of its own
// (binary, removed when closed).
class MemoryFile {
 public:
  MemoryFile();
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  std::FILE* file() const { return file_; }
  // Everything written so far (what the stream still holds is flushed first).
  std::string Text();

 private:
  std::FILE* file_ = nullptr;
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace testing_support
