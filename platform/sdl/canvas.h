// How pictures reach the window: the card path and the framebuffer path, both giving the same picture.
//
// The visual page (colour numbers 0..15 at the mode's own size) goes into
// the largest 4:3 rectangle of the window's drawable (at most 4096x3072, so
// a huge window holds a bounded picture), centred, with black bars around
// it, sharp: along each axis whole pixels are repeated up to the
// largest whole multiple, and only the seams where the rest of the way
// cannot be whole are blended (platform/display/sharp_scale.h). One of two
// paths puts it there:
//
//   framebuffer path (graphics drawn on the CPU anyway)
//     -> the registers of the picture mapped once to the pixel values of
//        the window's own framebuffer (SDL_GetWindowSurface, with SDL's
//        texture acceleration of it turned off);
//     -> each source row that changed since the last picture converted
//        and enlarged across once; every frame row it covers copied whole
//        from that, the rows at seams blended from two
//        (platform/display/frame_fill.h);
//     -> only those rows sent to the window system
//        (SDL_UpdateWindowSurfaceRects); the bars are written only when
//        the framebuffer is new, after a change of the window's size, and
//        not even then when it is shared memory, which comes black.
//
//   card path (a real graphics card)
//     -> ToRgba: each number through its register, widened to 8 bits;
//     -> per axis: where the rectangle is a whole multiple of the picture
//        the texture keeps the picture's size and the card repeats its
//        pixels; otherwise the CPU stretches that axis straight to the
//        rectangle's size while filling the streaming texture;
//     -> one nearest-neighbour copy of that texture to the rectangle.
//        Rectangles too large to fill on the CPU each frame (above
//        1600x1200 with an axis that is no whole multiple) get the picture
//        at its own size, a whole multiple of it in a render target (kept
//        under kMaxSharpPixels, so a huge window holds no huge texture),
//        and that stretched linearly by the card.
//
// The card path measures the drawable in its own pixels, so high-DPI
// screens get the sharp picture at their full resolution; SDL 2 gives the
// framebuffer the window's size in the window system's units, which on a
// scaled desktop the compositor enlarges. The 640x350 picture stretched to
// 4:3 is why the game's circles use a vertical scale of 187/256 there: they
// come out round on this monitor.
#pragma once

#include <memory>

#include "platform/display/screen_state.h"
#include "platform/sdl/sdl_handles.h"

namespace platform {

class Canvas {
 public:
  virtual ~Canvas() = default;
  // A new picture from the game; nothing is drawn yet.
  virtual void Take(const ScreenState& screen) = 0;
  // Puts the last picture on the window. `all`: the whole window again
  // (after a change of size, an expose); `dim`: darkened, for the hold.
  virtual void Draw(bool all, bool dim) = 0;
  // The renderer lost its textures.
  virtual void DeviceReset() {}
  // The window's size changed: whatever it showed is gone.
  virtual void SizeChanged() {}
};

// The card path through `renderer`.
std::unique_ptr<Canvas> MakeCardCanvas(RendererHandle renderer);

// The framebuffer path into `surface`, the framebuffer of `window` (32 bits a pixel).
std::unique_ptr<Canvas> MakeFramebufferCanvas(SDL_Window* window, SDL_Surface* surface);

}  // namespace platform
