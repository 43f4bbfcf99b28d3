// What only the SDL window asks of the machine, to choose how it draws: a graphics card there or not, a framebuffer in shared memory.
//
// Each system's file fills these in beside system.h's calls (system_posix.cpp,
// system_windows.cpp).
#pragma once

namespace platform::system {

// False only when the machine plainly has no device a graphics card draws
// through (on Linux: no DRM card or render node and no NVIDIA device), so
// that OpenGL there is a rasteriser on the CPU.
bool HasGraphicsDevice();
// True when `address` lies in System V shared memory, as a local X server
// shares a window's framebuffer: such pages come from the kernel filled with zeros.
bool InSharedMemory(const void* address);

}  // namespace platform::system
