// An output into memory for a port that keeps its record there (the browser's page, which has no files of its own to keep).
//
// Filled in by system_posix.cpp only: the browser's runtime imitates POSIX,
// and no other port asks for it.
#pragma once

#include <cstddef>
#include <cstdio>

namespace platform::system {

// A C stream whose bytes go into a buffer of its own: after a flush or the
// close, `*data` holds them (NUL-ended) and `*size` their number. The caller
// frees `*data` with std::free after closing the stream. Nothing when it
// cannot be made.
std::FILE* OpenMemoryOutput(char** data, std::size_t* size);

}  // namespace platform::system
