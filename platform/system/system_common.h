// What the seam's file for each system shares with the others: telling a caller of a failure, and the halves of FolderWithoutLinks that differ.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "platform/system/system.h"

namespace platform::system {

// A failure told to a caller who asked for it (`why` may be null).
inline void Tell(Failure* why, Failure failure) {
  if (why) *why = std::move(failure);
}

// One word of a system's table for InSystemWords: what {name} stands for.
struct SystemWord {
  std::string_view name;
  std::string_view words;
};
// Each system's table of its own words, and the line end of its text files.
std::span<const SystemWord> SystemWords();
std::string_view TextFileLineEnd();

// Each system's half of FolderWithoutLinks: its handle closed, and the walk
// from the start of `folder` (a name without a NUL byte) that holds its last
// folder in `handle` and names it in `name`; false with the reason otherwise.
void CloseFolderHandle(std::intptr_t handle);
bool WalkWithoutLinks(const std::string& folder, std::intptr_t* handle, std::string* name, std::string* reason);

}  // namespace platform::system
