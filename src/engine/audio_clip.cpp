/*
 * Turns encoded audio held in memory into interleaved float clips, or wraps samples the caller
 * already has. Decode gives libsndfile five callbacks that share one MemoryFile position, checks
 * the header before allocating, reads the frames in one call and closes the decoder whether the
 * clip was accepted or refused. Both factories reject non-positive channel counts and frequencies,
 * which the divisions in Samples() and Length() rely on.
 */
#include "engine/audio_clip.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

#include "engine/log.h"

namespace engine {
namespace {

// libsndfile reads through these callbacks, so a clip decodes straight from the bytes of an archive.
struct MemoryFile {
  // Borrowed, not copied: the bytes must stay alive until sf_close.
  std::span<const std::uint8_t> bytes;
  sf_count_t position = 0;
};

sf_count_t FileLength(void* user) {
  return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

// Positions from 0 to size inclusive are valid; a refused seek leaves the position alone. With 100
// bytes, SEEK_END and -10 gives 90, while SEEK_END and 1 gives -1.
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  auto& file = *static_cast<MemoryFile*>(user);
  sf_count_t size = static_cast<sf_count_t>(file.bytes.size());
  sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file.position : size;
  sf_count_t target = base + offset;
  if (target < 0 || target > size) return -1;
  file.position = target;
  return file.position;
}

sf_count_t Read(void* out, sf_count_t count, void* user) {
  auto& file = *static_cast<MemoryFile*>(user);
  sf_count_t size = static_cast<sf_count_t>(file.bytes.size());
  // At position 96 of 100, a request for 16 bytes gives 4, and the next gives 0. Seek keeps
  // position within size, so the clamp's upper bound is never negative.
  sf_count_t n = std::clamp<sf_count_t>(count, 0, size - file.position);
  if (n > 0) std::memcpy(out, file.bytes.data() + file.position, static_cast<std::size_t>(n));
  file.position += n;
  return n;
}

sf_count_t Write(const void*, sf_count_t, void*) {
  return 0;
}

sf_count_t Tell(void* user) {
  return static_cast<MemoryFile*>(user)->position;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Decode(std::string name, std::span<const std::uint8_t> bytes) {
  MemoryFile file{bytes};
  SF_VIRTUAL_IO io{&FileLength, &Seek, &Read, &Write, &Tell};
  SF_INFO info{};
  SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &file);
  if (!sound) {
    // There is no handle after a failed open, so the error text is asked for with nullptr.
    log::Error("audio clip {}: cannot decode ({})", name, sf_strerror(nullptr));
    return nullptr;
  }
  std::shared_ptr<AudioClip> clip;
  // The sign checks come first, so the unsigned casts see no negative value. In stereo, 33,554,432
  // frames just fit kMaxSamples.
  if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0 ||
      static_cast<std::uint64_t>(info.frames) * static_cast<std::uint64_t>(info.channels) > kMaxSamples) {
    log::Error("audio clip {}: {} frames of {} channels at {} Hz refused", name, info.frames, info.channels,
               info.samplerate);
  } else {
    std::vector<float> data(static_cast<std::size_t>(info.frames) * info.channels);
    // Counts here are frames, not samples: if 1000 stereo frames were promised and 600 read, 1200
    // floats remain.
    sf_count_t read = sf_readf_float(sound, data.data(), info.frames);
    // A truncated file still gives the frames it holds.
    data.resize(static_cast<std::size_t>(std::max<sf_count_t>(read, 0)) * info.channels);
    clip.reset(new AudioClip(std::move(name), info.channels, info.samplerate, std::move(data)));
  }
  sf_close(sound);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int channels, int frequency,
                                             std::vector<float> data) {
  // Seven samples for two channels leave one over and are refused; empty data passes and gives a
  // clip of length 0.
  if (channels <= 0 || frequency <= 0 || data.size() % static_cast<std::size_t>(std::max(channels, 1)) != 0 ||
      data.size() > kMaxSamples) {
    log::Error("audio clip {}: {} samples do not make a clip of {} channels at {} Hz", name, data.size(),
               channels, frequency);
    return nullptr;
  }
  return std::shared_ptr<AudioClip>(new AudioClip(std::move(name), channels, frequency, std::move(data)));
}

}  // namespace engine
