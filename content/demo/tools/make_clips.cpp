// The demo's clips, synthesised at build time so that no recording comes from elsewhere:
//
//   make_clips FOLDER   writes FOLDER/Theme.wav (the map's music, a four-second loop of eight plucked
//                       notes over a drone) and FOLDER/Coin.wav (the sound of the gold, two bright
//                       notes in 0.4 s)
//
// Both are 16-bit PCM, mono, 22050 frames a second: small in the archive, and PCM WAV files carry no
// time stamp, so the same program writes the same bytes and the packer keeps the archive's version.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kRate = 22050;

struct Note {
  double start;   // seconds
  double length;  // seconds
  double hertz;
  double loudness;  // 0..1
};

// A plucked tone: a sine with a softer octave, a 5 ms rise and an exponential fall, so that the notes
// start without a click and each fades before the next.
void AddNote(std::vector<float>& samples, const Note& note) {
  const auto first = static_cast<std::size_t>(note.start * kRate);
  const auto count = static_cast<std::size_t>(note.length * kRate);
  for (std::size_t i = 0; i < count && first + i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double rise = std::min(1.0, t / 0.005);
    const double fall = std::exp(-4.0 * t / note.length) * (1.0 - static_cast<double>(i) / count);
    const double phase = 2.0 * std::numbers::pi * note.hertz * t;
    samples[first + i] += static_cast<float>(note.loudness * rise * fall *
                                             (0.8 * std::sin(phase) + 0.2 * std::sin(2.0 * phase)));
  }
}

std::vector<float> Theme() {
  const double seconds = 4.0;
  std::vector<float> samples(static_cast<std::size_t>(seconds * kRate), 0.0f);
  // A pentatonic line on A: A C D E G E D C, half a second each.
  const double line[] = {440.00, 523.25, 587.33, 659.25, 783.99, 659.25, 587.33, 523.25};
  for (int n = 0; n < 8; ++n)
    AddNote(samples, {0.5 * n, 0.5, line[n], 0.35});
  // The drone: A two octaves down, one note a bar, so that the loop's seam falls between two of them.
  for (int bar = 0; bar < 2; ++bar)
    AddNote(samples, {2.0 * bar, 2.0, 110.0, 0.25});
  return samples;
}

std::vector<float> Coin() {
  std::vector<float> samples(static_cast<std::size_t>(0.4 * kRate), 0.0f);
  AddNote(samples, {0.00, 0.10, 987.77, 0.6});   // B
  AddNote(samples, {0.08, 0.32, 1318.51, 0.6});  // E above it
  return samples;
}

bool Write(const std::filesystem::path& path, const std::vector<float>& samples) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "make_clips: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
    return false;
  }
  // Samples beyond full scale would wrap around in 16 bits: libsndfile clips them instead.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const auto written = sf_write_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  const bool ok = written == static_cast<sf_count_t>(samples.size());
  if (!ok) std::fprintf(stderr, "make_clips: writing %s failed: %s\n", path.c_str(), sf_strerror(file));
  sf_close(file);
  return ok;
}

}  // namespace

constexpr const char* kUsage =
    "usage: make_clips FOLDER\n"
    "Writes the demo's clips into FOLDER: Theme.wav (the map's music) and Coin.wav (the gold's sound).\n";

int main(int argc, char** argv) {
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (argc == 2 && (first == "--help" || first == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // An option is no folder name: "--x" would otherwise become a folder of that name.
  if (argc != 2 || first.empty() || first[0] == '-') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "make_clips: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  return Write(folder / "Theme.wav", Theme()) && Write(folder / "Coin.wav", Coin()) ? 0 : 1;
}
