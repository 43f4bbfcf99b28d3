// How the window chooses its drawing path from what the machine has, without a display: the option and the environment, drivers that show nothing, the device nodes, the renderer's own name.
#include "platform/sdl/draw_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::DrawingMachine;
using platform::RendererFacts;
using platform::SdlWindowOptions;
using Path = SdlWindowOptions::Path;

TEST(DrawPath, TheOptionWinsOverTheEnvironmentWhichServesOnlyForAuto) {
  struct Case {
    Path option;
    const char* env;  // LANDER_PRESENTER, null when not set
    bool ok;
    Path want;
  };
  const Case cases[] = {
      {SdlWindowOptions::kAuto, nullptr, true, SdlWindowOptions::kAuto},
      {SdlWindowOptions::kAuto, "", true, SdlWindowOptions::kAuto},
      {SdlWindowOptions::kAuto, "auto", true, SdlWindowOptions::kAuto},
      {SdlWindowOptions::kAuto, "card", true, SdlWindowOptions::kCard},
      {SdlWindowOptions::kAuto, "framebuffer", true, SdlWindowOptions::kFramebuffer},
      {SdlWindowOptions::kCard, "framebuffer", true, SdlWindowOptions::kCard},
      {SdlWindowOptions::kFramebuffer, "card", true, SdlWindowOptions::kFramebuffer},
      {SdlWindowOptions::kCard, "nonsense", true, SdlWindowOptions::kCard},  // not even read
      {SdlWindowOptions::kAuto, "Card", false, SdlWindowOptions::kAuto},     // the words are exact
      {SdlWindowOptions::kAuto, "opengl", false, SdlWindowOptions::kAuto},
  };
  for (const Case& c : cases) {
    Path path = SdlWindowOptions::kCard;
    std::string error;
    const bool ok = platform::AskedPath(c.option, c.env, path, error);
    const std::string where = std::string("option ") + std::to_string(c.option) + ", env " + (c.env ? c.env : "unset");
    EXPECT_EQ(ok, c.ok) << where;
    if (c.ok) {
      EXPECT_EQ(path, c.want) << where;
      EXPECT_EQ(error, "") << where;
    } else {
      EXPECT_EQ(error, std::string("LANDER_PRESENTER must be auto, card or framebuffer, not \"") + c.env + "\"");
    }
  }
}

TEST(DrawPath, DriversThatShowNothingServeOnlyWhenAskedFor) {
  struct Case {
    const char* driver;
    const char* asked;  // SDL_VIDEODRIVER
    bool nothing;
  };
  const Case cases[] = {
      {"x11", nullptr, false},          {"wayland", "x11", false},       {"offscreen", nullptr, true},
      {"dummy", nullptr, true},         {"dummy", "x11", true},          {"offscreen", "offscreen", false},
      {"dummy", "x11,dummy", false},    {"", nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::ShowsNothing(c.driver, c.asked), c.nothing)
        << c.driver << " asked " << (c.asked ? c.asked : "-");
}

TEST(DrawPath, BeforeARendererTheFramebufferWhereOnlyTheCpuCouldDraw) {
  struct Case {
    Path asked;
    DrawingMachine machine;
    Path want;
  };
  const Case cases[] = {
      // A graphics device: the renderer SDL makes first decides.
      {SdlWindowOptions::kAuto, {"x11", "", true}, SdlWindowOptions::kAuto},
      {SdlWindowOptions::kAuto, {"wayland", "opengl", true}, SdlWindowOptions::kAuto},
      // No device node under a desktop: OpenGL could only draw on the CPU.
      {SdlWindowOptions::kAuto, {"x11", "", false}, SdlWindowOptions::kFramebuffer},
      {SdlWindowOptions::kAuto, {"wayland", "", false}, SdlWindowOptions::kFramebuffer},
      // Elsewhere the device nodes say nothing about who draws.
      {SdlWindowOptions::kAuto, {"kmsdrm", "", false}, SdlWindowOptions::kAuto},
      {SdlWindowOptions::kAuto, {"offscreen", "", false}, SdlWindowOptions::kAuto},
      // The software renderer asked for, in any case of letters.
      {SdlWindowOptions::kAuto, {"x11", "software", true}, SdlWindowOptions::kFramebuffer},
      {SdlWindowOptions::kAuto, {"kmsdrm", "SoftWare", true}, SdlWindowOptions::kFramebuffer},
      // A path asked for stays, whatever the machine has.
      {SdlWindowOptions::kCard, {"x11", "software", false}, SdlWindowOptions::kCard},
      {SdlWindowOptions::kFramebuffer, {"x11", "opengl", true}, SdlWindowOptions::kFramebuffer},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::PathBeforeRenderer(c.asked, c.machine), c.want)
        << c.asked << " " << c.machine.video_driver << " hint '" << c.machine.render_driver << "' device "
        << c.machine.graphics_device;
  }
}

TEST(DrawPath, ARendererDrawsOnTheCpuWhenItIsSdlsOwnOrASoftwareOpenGl) {
  struct Case {
    RendererFacts renderer;
    bool cpu;
  };
  const Case cases[] = {
      {{"software", false, ""}, true},
      {{"direct3d", true, ""}, true},  // SDL's flag says so, whatever the name
      {{"opengl", false, "llvmpipe (LLVM 15.0.6, 256 bits)"}, true},
      {{"opengl", false, "Mesa softpipe"}, true},
      {{"opengles2", false, "SwiftShader Device"}, true},
      {{"opengl", false, "Software Rasterizer"}, true},
      {{"opengl", false, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"}, false},
      {{"opengl", false, "NVIDIA GeForce RTX 3060/PCIe/SSE2"}, false},
      {{"opengl", false, ""}, false},           // no renderer string: a card, as far as anyone knows
      {{"metal", false, "llvmpipe"}, false},    // only an OpenGL's string is read
      {{"", true, ""}, false},                  // SDL could not say
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::DrawsOnTheCpu(c.renderer), c.cpu) << c.renderer.name << " '" << c.renderer.gl_renderer << "'";
}

}  // namespace
