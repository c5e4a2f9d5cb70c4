// The real program's audio: the volumes a script sets are in the next run's store, and
// `run --audio-out` leaves a WAV file whose envelope shows what the script played and faded.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/client_run.h"
#include "support/temp_dir.h"
#include "support/wav_file.h"

namespace {

using e2etest::ClientRun;
using e2etest::Joined;

const char kScene[] = R"({
  "objects": [
    { "name": "Bus", "components": [ { "type": "MsgCenter" } ] },
    { "name": "Loaders", "components": [ { "type": "MainOthers" } ] },
    { "name": "Main", "components": [
      { "type": "AudioTool" },
      { "type": "LuaInterface", "fields": { "luaScript": "main.lua" } }
    ] }
  ]
})";

constexpr float kMusicLevel = 0.5f;

// A data folder whose bundle root (packed by the program) holds the archive "sounds" of scene "Game"
// with a one-second clip of one constant value, and a scene whose main script runs `onFrame(n)` in the
// update of frame n, after CheckInit in awake.
class AudioRun {
 public:
  AudioRun() {
    std::filesystem::create_directories(dir_ / "content/clips");
    EXPECT_TRUE(testsupport::WriteWav(dir_ / "content/clips/music.wav",
                                      testsupport::ConstantSound(1.0, kMusicLevel)));
    std::ofstream(dir_ / "content/pack.json")
        << R"({"archives": [{"name": "sounds", "folder": "clips"}], "scenes": {"Game": {"sounds": "sounds"}}})";
    ClientRun pack = e2etest::RunClient({"pack", "--content", (dir_ / "content").string(), "--out",
                                         (dir_ / "data/AssetBundles/Android").string()});
    EXPECT_EQ(pack.code, 0) << Joined(pack.lines);
    std::ofstream(dir_ / "scene.json") << kScene;
  }

  ClientRun Run(const std::string& onFrame, int frames, const std::vector<std::string>& extra = {}) {
    std::ofstream(dir_ / "main.lua") << "function awake()\n"
                                        "  audio = self.gameObject:GetComponent('AudioTool')\n"
                                        "  self:CheckInit()\n"
                                        "end\n"
                                        "local frames = 0\n"
                                        "function onFrame(n)\n"
                                     << onFrame
                                     << "\nend\n"
                                        "function update() frames = frames + 1 onFrame(frames) end\n";
    std::vector<std::string> args = {"run",
                                     "--scene",
                                     (dir_ / "scene.json").string(),
                                     "--data-dir",
                                     (dir_ / "data").string(),
                                     "--frames",
                                     std::to_string(frames)};
    args.insert(args.end(), extra.begin(), extra.end());
    return e2etest::RunClient(args);
  }

  std::filesystem::path Path(const std::string& name) const { return dir_ / name; }

 private:
  testsupport::TempDir dir_;
};

const char kLogVolumes[] =
    "if n == 2 then Debug.Log(string.format('volumes %.2f %.2f', AudioManager.Instance.musicVolume, "
    "AudioManager.Instance.soundVolume)) end";

bool Has(const ClientRun& run, const std::string& line) {
  return std::find(run.lines.begin(), run.lines.end(), line) != run.lines.end();
}

TEST(AudioRun, AMusicVolumeSetInOneRunIsTheNextRunsVolume) {
  AudioRun client;
  ClientRun first =
      client.Run(std::string(kLogVolumes) + "\nif n == 3 then audio:SetMusicVolume(0.3) end", 5);
  EXPECT_EQ(first.code, 0) << Joined(first.lines);
  EXPECT_TRUE(Has(first, "[info] volumes 1.00 1.00")) << Joined(first.lines);
  ClientRun second = client.Run(kLogVolumes, 3);
  EXPECT_EQ(second.code, 0) << Joined(second.lines);
  EXPECT_TRUE(Has(second, "[info] volumes 0.30 1.00")) << Joined(second.lines);
}

TEST(AudioRun, TheWavOfARunShowsTheMusicAndItsFade) {
  AudioRun client;
  // The music starts within a frame or two (its archive opens on the loading thread); a one-second
  // fade to silence begins once it plays, and the run goes on for three seconds more.
  ClientRun run = client.Run(
      "if n == 1 then audio:PlayMusic('Game', 'sounds', 'music.wav') end\n"
      "if not fading and AudioManager.Instance.musicSource.isPlaying then\n"
      "  fading = n audio:MusicDOFade(0, 1)\n"
      "end\n"
      "if fading and n == fading + 120 then Application.Quit(0) end",
      400, {"--audio-out", client.Path("run.wav").string()});
  ASSERT_EQ(run.code, 0) << Joined(run.lines);
  testsupport::Sound sound = testsupport::ReadWav(client.Path("run.wav"));
  ASSERT_EQ(sound.rate, 48000);
  ASSERT_EQ(sound.channels, 2);
  ASSERT_GT(sound.Frames(), 48000u * 3);
  const std::string written = "[info] audio out " + client.Path("run.wav").string() + ": " +
                              std::to_string(sound.Frames()) + " frames";
  EXPECT_TRUE(Has(run, written)) << Joined(run.lines);

  std::size_t start = 0;
  while (start < sound.Frames() && sound.samples[start * 2] == 0.0f)
    ++start;
  ASSERT_LT(start, sound.Frames());
  EXPECT_NEAR(testsupport::MeanLevel(sound, start, 240), kMusicLevel, 1e-6) << "full level at first";
  // Falling through the fade, one level per frame: never rising, and silent for its last second.
  double previous = kMusicLevel;
  const std::size_t window = 480;
  for (std::size_t at = start; at + window <= sound.Frames(); at += window) {
    double level = testsupport::MeanLevel(sound, at, window);
    ASSERT_LE(level, previous + 1e-6) << "at frame " << at;
    previous = level;
  }
  EXPECT_EQ(testsupport::MeanLevel(sound, sound.Frames() - 48000, 48000), 0.0);
  EXPECT_GT(testsupport::MeanLevel(sound, start + 48000 / 4, 480), 0.1) << "a quarter second into the fade";
}

TEST(AudioRun, AnAudioOutFileThatCannotBeWrittenEndsTheRunBeforeItStarts) {
  AudioRun client;
  ClientRun run = client.Run("", 3, {"--audio-out", client.Path("missing/run.wav").string()});
  EXPECT_EQ(run.code, 1) << Joined(run.lines);
}

}  // namespace
