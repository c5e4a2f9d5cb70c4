/*
 * Checks the recording options, then hooks a service into the engine's frame loop that draws the
 * scene at the chosen interval and queues each canvas for the writer. The service and Finish()
 * both draw through Capture(), which uses lastDrawn_ to keep a frame from being drawn twice. Call
 * Finish() before destruction if the last frame matters, since the destructor draws nothing.
 */
#include "render/frame_recorder.h"

#include <fmt/format.h>

#include <system_error>

#include "engine/log.h"
#include "render/scene_renderer.h"

namespace render {

std::unique_ptr<FrameRecorder> FrameRecorder::Start(const RecordOptions& options, Drawers drawers,
                                                    engine::Engine& engine) {
  if (options.width < 1 || options.height < 1 || options.width > Canvas::kMaxSide ||
      options.height > Canvas::kMaxSide) {
    engine::log::Error("render: a picture of {}x{} pixels is refused: each side must be 1 to {}",
                       options.width, options.height, Canvas::kMaxSide);
    return nullptr;
  }
  if (options.every == 0) {
    engine::log::Error("render: pictures every 0 frames are refused");
    return nullptr;
  }
  std::unique_ptr<Font> font = Font::Load(options.font);
  if (!font) return nullptr;
  std::error_code error;
  std::filesystem::create_directories(options.folder, error);
  if (error || !std::filesystem::is_directory(options.folder, error)) {
    engine::log::Error("render: the folder {} cannot be made: {}", options.folder.string(),
                       error ? error.message() : "it is not a folder");
    return nullptr;
  }
  return std::unique_ptr<FrameRecorder>(
      new FrameRecorder(options, std::move(drawers), std::move(font), engine));
}

FrameRecorder::FrameRecorder(const RecordOptions& options, Drawers drawers, std::unique_ptr<Font> font,
                             engine::Engine& engine)
    : options_(options), drawers_(std::move(drawers)), font_(std::move(font)), engine_(engine) {
  service_ = engine_.AddFrameService([this] {
    // This frame has only begun: what shows is what the frame before left.
    const std::uint64_t finished = engine_.FrameCount() - 1;
    // With `every` 40, frame 40 is drawn once FrameCount() reaches 41. Zero needs its own test
    // because 0 % every is 0 too.
    if (finished > 0 && finished % options_.every == 0) Capture(finished);
  });
}

FrameRecorder::~FrameRecorder() {
  // The service holds `this`, so it must be gone before the members are.
  engine_.RemoveFrameService(service_);
}

std::filesystem::path FrameRecorder::FramePath(const std::filesystem::path& folder, std::uint64_t frame) {
  return folder / fmt::format("frame_{:06}.png", frame);
}

void FrameRecorder::Capture(std::uint64_t frame) {
  // lastDrawn_ starts at 0, so an engine that has run no frame gives no picture. After a failed
  // write, drawing would be wasted.
  if (frame <= lastDrawn_ || writer_.Failed()) return;
  lastDrawn_ = frame;
  Canvas canvas(options_.width, options_.height, options_.background);
  DrawScene(engine_.Roots(), drawers_, font_.get(), canvas);
  writer_.Add(FramePath(options_.folder, frame), std::move(canvas));
}

void FrameRecorder::Finish() {
  Capture(engine_.FrameCount());
  // Flushing first lets the count include pictures still queued.
  writer_.Flush();
  const std::uint64_t written = writer_.Written();
  engine::log::Info("render: {} {} in {}", written, written == 1 ? "picture" : "pictures",
                    options_.folder.string());
}

}  // namespace render
