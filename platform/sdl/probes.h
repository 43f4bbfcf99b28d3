// What the machine has that the window asks about: the graphics devices, and the kind of memory its framebuffer is.
#pragma once

namespace platform {

// No device OpenGL could draw with on a graphics card: no DRM render node
// and no NVIDIA device. OpenGL on such a machine is a software rasteriser.
bool NoGraphicsDevice();

// True when `pixels` lies in System V shared memory, as SDL shares a
// framebuffer with a local X server: the kernel gives it filled with zeros.
bool InSharedMemory(const void* pixels);

}  // namespace platform
