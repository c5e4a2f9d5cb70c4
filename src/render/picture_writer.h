#pragma once
// Writes pictures as PNG files on a thread of its own, so that encoding (tens of milliseconds at
// 960 × 540) and the disk stay off the frame that drew them: the frame hands its canvas over and goes on.
//
// Pictures are written in the order given. At most kMaxWaiting wait to be written; Add on a full queue
// waits for room, so no picture is lost and a slow disk, not memory, sets the pace. The first picture
// that cannot be written stops the writer: its error line, then "render: recording stopped after N
// pictures", come from the writer thread, and every later picture is dropped.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

#include "render/canvas.h"

namespace render {

class PictureWriter {
 public:
  static constexpr std::size_t kMaxWaiting = 2;

  PictureWriter();
  ~PictureWriter();  // writes what waits, then ends the thread
  PictureWriter(const PictureWriter&) = delete;
  PictureWriter& operator=(const PictureWriter&) = delete;

  // Queues `canvas` for `path`; false (and nothing queued) once a picture could not be written.
  bool Add(std::filesystem::path path, Canvas canvas);
  // Waits until every queued picture is written or dropped.
  void Flush();
  std::uint64_t Written() const;
  bool Failed() const;

 private:
  void Run();

  // mutex_ guards every field below it; the writer thread holds it only to take a picture and to record
  // its outcome, never while encoding or writing.
  mutable std::mutex mutex_;
  std::condition_variable changed_;  // a picture queued or taken, one written, or the end asked for
  std::deque<std::pair<std::filesystem::path, Canvas>> waiting_;
  bool busy_ = false;  // the writer holds a picture taken from waiting_
  bool failed_ = false;
  bool ending_ = false;
  std::uint64_t written_ = 0;
  std::thread thread_;  // last: it starts once the fields it reads are made
};

}  // namespace render
