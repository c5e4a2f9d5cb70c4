#pragma once
// The picture options of `run`: --render DIR writes what a player would see to DIR/frame_NNNNNN.png
// every --render-every frames and at the end (render/frame_recorder.h), on a canvas of --render-size
// pixels, texts in the --render-font TrueType font.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "render/frame_recorder.h"

namespace app {

struct RenderArgs {
  std::string folder;  // empty: no pictures
  std::uint64_t every = render::RecordOptions{}.every;
  std::string size = "960x540";
  std::string font = render::Font::kDefaultPath;
};

void AddRenderOptions(CLI::App& command, RenderArgs& args);

// "WIDTHxHEIGHT" in whole pixels (--render-size, --window-size).
bool ParseSize(std::string_view text, int& width, int& height);
// The drawers of the client's pictures: the standard ones and those of the gameplay modules.
render::Drawers GameDrawers();

// Checks the picture options before anything runs: the size, and that the font loads. False (already
// logged) when one is refused.
bool CheckRenderOptions(const RenderArgs& args);

// Starts recording on `engine` when --render was given (with options CheckRenderOptions accepted), with
// the standard drawers and those of the gameplay modules. False (already logged) when recording cannot
// start (the folder cannot be made).
bool StartRendering(const RenderArgs& args, engine::Engine& engine,
                    std::unique_ptr<render::FrameRecorder>& recorder);

}  // namespace app
