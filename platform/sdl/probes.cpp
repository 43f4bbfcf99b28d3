// What the machine has that the window asks about: the graphics devices, and the kind of memory its framebuffer is.
#include "platform/sdl/probes.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace platform {

// No device OpenGL could draw with on a graphics card: no DRM render node
// and no NVIDIA device. OpenGL on such a machine is a software rasteriser.
bool NoGraphicsDevice() {
  if (access("/dev/nvidia0", F_OK) == 0) return false;
  DIR* dri = opendir("/dev/dri");
  if (!dri) return true;
  bool found = false;
  while (const dirent* entry = readdir(dri)) {
    if (std::strncmp(entry->d_name, "renderD", 7) == 0 || std::strncmp(entry->d_name, "card", 4) == 0) found = true;
  }
  closedir(dri);
  return !found;
}

// A framebuffer in System V shared memory, as SDL shares it with a local X
// server, comes from the kernel filled with zeros: black in a format without
// alpha, and no page of it in this process until one is written. True when
// `pixels` lies in such a mapping.
bool InSharedMemory(const void* pixels) {
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return false;
  const auto at = reinterpret_cast<std::uintptr_t>(pixels);
  bool shared = false;
  char line[512];
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long low = 0, high = 0;
    char path[256] = "";
    if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %255s", &low, &high, path) < 2) continue;
    if (at >= low && at < high) {
      shared = std::strncmp(path, "/SYSV", 5) == 0;
      break;
    }
  }
  std::fclose(maps);
  return shared;
}

}  // namespace platform
