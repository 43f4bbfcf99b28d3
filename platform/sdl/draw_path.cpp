// Which way the window's pictures go, decided from what the machine has.
#include "platform/sdl/draw_path.h"

#include <cctype>

#include "platform/names/shown_name.h"

namespace platform {

namespace {

// The cast to unsigned char matters: tolower does not accept the negative values a plain char can
// hold.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool AskedPath(SdlWindowOptions::Path option, const char* env, SdlWindowOptions::Path& path, std::string& error) {
  path = option;
  // An explicit option wins before the environment is looked at, so a bad value there fails only
  // under kAuto.
  if (option != SdlWindowOptions::kAuto) return true;
  if (!env || !*env) return true;
  const std::string v = env;
  if (v == "auto") return true;
  if (v == "card") {
    path = SdlWindowOptions::kCard;
  } else if (v == "framebuffer") {
    path = SdlWindowOptions::kFramebuffer;
  } else {
    // The match is exact, so "Card" is refused too; `path` stays kAuto.
    error = "LANDER_PRESENTER must be auto, card or framebuffer, not \"" + ShownName(v) + "\"";
    return false;
  }
  return true;
}

bool ShowsNothing(std::string_view driver, const char* asked) {
  // Searched as a substring, so a list such as "x11,dummy" names dummy.
  const bool named = asked && std::string_view(asked).find(driver) != std::string_view::npos;
  return (driver == "offscreen" || driver == "dummy") && !named;
}

SdlWindowOptions::Path PathBeforeRenderer(SdlWindowOptions::Path asked, const DrawingMachine& machine) {
  if (asked != SdlWindowOptions::kAuto) return asked;
  const bool desktop = machine.video_driver == "x11" || machine.video_driver == "wayland";
  // kAuto returned from here makes MakeCanvas create a renderer and judge it by DrawsOnTheCpu.
  if (Lower(machine.render_driver) == "software" || (desktop && !machine.graphics_device))
    return SdlWindowOptions::kFramebuffer;
  return SdlWindowOptions::kAuto;
}

// A prefix test, so "opengles2" counts as well.
bool IsOpenGl(std::string_view renderer_name) { return renderer_name.substr(0, 6) == "opengl"; }

bool DrawsOnTheCpu(const RendererFacts& renderer) {
  // FactsOf leaves the name empty when SDL tells nothing; the renderer is then kept.
  if (renderer.name.empty()) return false;
  if (renderer.name == "software" || renderer.software) return true;
  if (!IsOpenGl(renderer.name)) return false;
  const std::string gl = Lower(renderer.gl_renderer);
  if (gl.empty()) return false;
  // These names must stay lower case, as `gl` was lowered.
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software", "swiftshader", "lavapipe"})
    if (gl.find(soft) != std::string::npos) return true;
  return false;
}

}  // namespace platform
