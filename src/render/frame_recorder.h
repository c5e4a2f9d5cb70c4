#pragma once
// Pictures of a running engine: every `every`-th frame, and the last one, drawn (render/scene_renderer.h)
// and written as `frame_NNNNNN.png` (the frame number, six digits or more) into one folder.
//
// The picture of frame N shows the scene as frame N left it: it is drawn at the start of frame N + 1,
// before any component runs in it (only the actions other threads posted for that frame have run), and
// Finish() draws the frame the run ended on. Drawing runs on the main thread, inside the frame loop;
// encoding and writing the file run on the recorder's writer thread (render/picture_writer.h), off the
// frame, and Finish() waits for them.
//
// The first picture that cannot be written ends the recording with one error line; the run goes on.

#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <memory>

#include "engine/engine.h"
#include "render/drawers.h"
#include "render/font.h"
#include "render/picture_writer.h"

namespace render {

struct RecordOptions {
  std::filesystem::path folder;
  std::uint64_t every = 40;  // one picture a second at the engine's 40 frames per second
  int width = 960;
  int height = 540;
  std::filesystem::path font = Font::kDefaultPath;
  glm::vec4 background{0.0f, 0.0f, 0.0f, 1.0f};
};

class FrameRecorder {
 public:
  // Loads the font, makes the folder and starts recording on `engine`; nullptr with an error line when
  // the options are refused (a side outside 1..Canvas::kMaxSide, `every` 0), the font cannot be loaded or
  // the folder cannot be made.
  static std::unique_ptr<FrameRecorder> Start(const RecordOptions& options, Drawers drawers,
                                              engine::Engine& engine);
  ~FrameRecorder();  // stops recording (the engine must still live)
  FrameRecorder(const FrameRecorder&) = delete;
  FrameRecorder& operator=(const FrameRecorder&) = delete;

  // Draws the frame the engine is on when it was not drawn yet, and logs "render: N pictures in FOLDER" ("1
  // picture").
  void Finish();
  std::uint64_t PicturesWritten() const { return writer_.Written(); }
  // The file of frame `frame` in `folder`.
  static std::filesystem::path FramePath(const std::filesystem::path& folder, std::uint64_t frame);

 private:
  FrameRecorder(const RecordOptions& options, Drawers drawers, std::unique_ptr<Font> font,
                engine::Engine& engine);
  void Capture(std::uint64_t frame);

  RecordOptions options_;
  Drawers drawers_;
  std::unique_ptr<Font> font_;
  engine::Engine& engine_;
  engine::Engine::FrameServiceId service_ = 0;
  std::uint64_t lastDrawn_ = 0;
  PictureWriter writer_;  // last: its thread ends, the queued pictures written, before the rest goes
};

}  // namespace render
