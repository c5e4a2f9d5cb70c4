/*
 * Encodes small images and sounds with stb and libsndfile, feeds the bytes to the engine's asset
 * types and checks both the decoded values and the errors logged for bad input. Decoders and
 * factories return null on refusal, so most tests pair a null result with a captured log line. The
 * last group puts finished assets into the static Assets table and checks lookup, removal and the
 * sweep of unused entries. That table outlives a single test, so its fixture empties it before and
 * after each one.
 */
#include "engine/assets.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <stb_image_write.h>  // implemented in the stb library

#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/audio_clip.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/template_asset.h"
#include "engine/text_asset.h"
#include "engine/texture.h"
#include "support/temp_dir.h"

namespace {

using engine::Assets;
using engine::AudioClip;
using engine::LogLevel;
using engine::Sprite;
using engine::TemplateAsset;
using engine::TextAsset;
using engine::Texture;
using Bytes = std::vector<std::uint8_t>;

// Matches stb's write callback: context is the Bytes passed by the caller. An encoder may deliver
// its output in several pieces, so each call appends and never overwrites.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

// A 3x2 image: red, green, blue / white, black, half-transparent grey.
const std::uint8_t kPixels[] = {255, 0,   0,   255, 0, 255, 0, 255, 0,   0,   255, 255,
                                255, 255, 255, 255, 0, 0,   0, 255, 128, 128, 128, 128};

Bytes Png() {
  Bytes out;
  // The last argument is the row stride in bytes: 3 pixels of 4 channels make 12, with no padding
  // between rows.
  stbi_write_png_to_func(&Append, &out, 3, 2, 4, kPixels, 3 * 4);
  return out;
}

// Writes a sine clip with libsndfile into a file and returns the file's bytes.
Bytes SoundFile(const std::filesystem::path& path, int format, int channels, int rate, int frames) {
  // libsndfile takes rate, channels and format from this struct when writing; zeroing it first
  // keeps the remaining fields defined.
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  // Samples are interleaved, so the buffer holds frames times channels values. The sine runs over
  // that flat index, which lets a test predict sample i without knowing the channel count.
  std::vector<float> data(static_cast<std::size_t>(frames) * channels);
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = 0.5f * std::sin(static_cast<float>(i) * 0.05f);
  // This call counts frames, not single samples; passing data.size() would read past the buffer
  // for stereo.
  sf_writef_float(file, data.data(), frames);
  // The file has to be closed before it is read back, because closing finishes the header and
  // flushes buffered audio.
  sf_close(file);
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(TextureTest, DecodesPngToRgbaRowsFromTheTop) {
  auto texture = Texture::Decode("flag", Png());
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->Name(), "flag");
  EXPECT_EQ(texture->Width(), 3);
  EXPECT_EQ(texture->Height(), 2);
  // PNG is lossless, so every byte must match, including the colour of the half-transparent pixel:
  // it must not be scaled by its alpha.
  EXPECT_EQ(texture->Pixels(), Bytes(std::begin(kPixels), std::end(kPixels)));
  // Column 2 of row 1 is pixel 1 * 3 + 2 = 5, bytes 20 to 23: the grey one. This fixes row 0 as
  // the top row.
  EXPECT_EQ(texture->Pixel(2, 1), glm::u8vec4(128, 128, 128, 128));
  // Column 3 lies just outside a width of 3. The answer is transparent black, not the first pixel
  // of the next row.
  EXPECT_EQ(texture->Pixel(3, 0), glm::u8vec4(0, 0, 0, 0));
}

TEST(TextureTest, DecodesJpeg) {
  // One flat colour, 16 * 8 pixels of 3 bytes. JPEG is lossy, hence the tolerance of 3 below, and
  // it carries no alpha, so the decoder has to fill in 255.
  std::vector<std::uint8_t> grey(16 * 8 * 3, 200);
  Bytes jpeg;
  stbi_write_jpg_to_func(&Append, &jpeg, 16, 8, 3, grey.data(), 90);
  auto texture = Texture::Decode("photo", jpeg);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->Width(), 16);
  EXPECT_EQ(texture->Height(), 8);
  EXPECT_NEAR(texture->Pixel(5, 5).r, 200, 3);
  EXPECT_EQ(texture->Pixel(5, 5).a, 255);
}

TEST(TextureTest, RefusesWhatIsNoImageAndHugeImages) {
  Bytes png = Png();
  // The PNG signature takes 8 bytes and the header chunk 25, so 40 bytes keep the size readable
  // but cut off the pixel data. The input passes as a PNG and fails only in decoding.
  Bytes truncated(png.begin(), png.begin() + 40);
  // A valid header announcing 10000 x 10000 pixels: refused before any pixel memory is taken.
  Bytes huge = png;
  // PNG stores integers with the high byte first: 10000 is 0x2710 and becomes 00 00 27 10. Width
  // sits at byte 16, after the signature, chunk length and chunk type; height follows at 20.
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      huge[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  put32(16, 10000);
  put32(20, 10000);
  const std::pair<Bytes, std::string> cases[] = {
      {Bytes{}, "texture bad: 0 bytes cannot be an image"},
      {Bytes{'n', 'o', 'p', 'e'}, "texture bad: not a PNG or JPEG image ("},  // then stb's reason
      {truncated, "texture bad: cannot decode ("},
      {huge, "texture bad: 10000x10000 pixels refused"},
  };
  for (const auto& [bad, line] : cases) {
    // A new capture for each case, so the count of one error below cannot include lines from the
    // case before.
    engine::LogCapture capture;
    EXPECT_EQ(Texture::Decode("bad", bad), nullptr);
    auto errors = capture.Texts(LogLevel::Error);
    // Has to be an ASSERT: the next line reads errors[0], which does not exist if nothing was
    // logged.
    ASSERT_EQ(errors.size(), 1u) << line;
    EXPECT_TRUE(errors[0].starts_with(line)) << errors[0];
  }
  engine::LogCapture capture;
  // 2 * 2 pixels of 4 bytes need 16, so 15 is one byte short.
  EXPECT_EQ(Texture::Create("raw", 2, 2, Bytes(15)), nullptr);
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "texture raw: 15 bytes do not make 2x2 RGBA pixels"));
}

// A sprite made from a whole texture takes over its name and size and gets a centred pivot and 100
// pixels per unit.
TEST(SpriteTest, WholeTextureOrARectangleInsideIt) {
  auto texture = Texture::Decode("atlas", Png());
  auto whole = Sprite::FromTexture(texture);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->Name(), "atlas");
  EXPECT_EQ(whole->Rect(), (engine::SpriteRect{0, 0, 3, 2}));
  EXPECT_EQ(whole->Pivot(), glm::vec2(0.5f, 0.5f));
  EXPECT_EQ(whole->PixelsPerUnit(), 100.0f);
  // 1 + 2 = 3 just reaches the right edge and is accepted; starting at 2 gives 2 + 2 = 4, past the
  // width of 3, and is refused.
  EXPECT_NE(Sprite::Create(texture, {1, 0, 2, 2}), nullptr);
  engine::LogCapture capture;
  EXPECT_EQ(Sprite::Create(texture, {2, 0, 2, 2}), nullptr);
  EXPECT_EQ(Sprite::Create(nullptr, {0, 0, 1, 1}), nullptr);
  EXPECT_EQ(capture.Texts(LogLevel::Error).size(), 2u);
}

TEST(AudioClipTest, DecodesWavAndOggFromMemory) {
  testsupport::TempDir dir;
  // Frames count samples per channel, so the length is frames / rate whatever the channel count:
  // 4000 / 8000 and 11025 / 22050 are both 0.5 s, 44100 / 44100 is 1 s.
  struct Case {
    const char* file;
    int format;
    int channels;
    int rate;
    int frames;
  } cases[] = {
      {"beep.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 4000},
      {"stereo.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 22050, 11025},
      {"music.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 44100},
  };
  for (const auto& c : cases) {
    auto clip = AudioClip::Decode(c.file, SoundFile(dir / c.file, c.format, c.channels, c.rate, c.frames));
    ASSERT_NE(clip, nullptr) << c.file;
    EXPECT_EQ(clip->Channels(), c.channels) << c.file;
    EXPECT_EQ(clip->Frequency(), c.rate) << c.file;
    EXPECT_EQ(clip->Samples(), static_cast<std::size_t>(c.frames)) << c.file;
    EXPECT_DOUBLE_EQ(clip->Length(), static_cast<double>(c.frames) / c.rate) << c.file;
    // Stops the test on a short buffer before sample 200 is read.
    ASSERT_EQ(clip->SampleData().size(), static_cast<std::size_t>(c.frames) * c.channels);
    // The expected value is 0.5 * sin(10), about -0.27. The wide tolerance leaves room for Vorbis,
    // which does not return exact samples.
    EXPECT_NEAR(clip->SampleData()[200], 0.5f * std::sin(200 * 0.05f), 0.05f) << c.file;
  }
}

TEST(AudioClipTest, RefusesWhatIsNoSound) {
  engine::LogCapture capture;
  EXPECT_EQ(AudioClip::Decode("noise", Bytes(100, 7)), nullptr);
  EXPECT_EQ(AudioClip::Decode("empty", Bytes{}), nullptr);
  // Three samples cannot be divided into two-channel frames; the next call fails on its rate of 0.
  // Each of the four refusals logs one error.
  EXPECT_EQ(AudioClip::Create("odd", 2, 44100, std::vector<float>(3)), nullptr);
  EXPECT_EQ(AudioClip::Create("rate", 1, 0, std::vector<float>(3)), nullptr);
  EXPECT_EQ(capture.Texts(LogLevel::Error).size(), 4u);
}

// The three bytes EF BB BF are the UTF-8 byte order mark. Text() skips them so that a script
// starts at its first real character, while Bytes() returns the content unchanged.
TEST(TextAssetTest, TextDropsAByteOrderMarkBytesKeepIt) {
  auto plain = TextAsset::Create("main.lua", "print(1)");
  auto marked = TextAsset::Create("bom.lua", "\xEF\xBB\xBFprint(2)");
  EXPECT_EQ(plain->Text(), "print(1)");
  EXPECT_EQ(marked->Text(), "print(2)");
  EXPECT_EQ(marked->Bytes(), "\xEF\xBB\xBFprint(2)");
}

TEST(TemplateAssetTest, ParsesAJsonObjectOnly) {
  auto parsed = TemplateAsset::Parse("Window", R"({"name": "Window", "children": []})");
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->Tree()["name"], "Window");
  engine::LogCapture capture;
  // The first input breaks off in the middle; the second is valid JSON but an array. Both get the
  // same message, since a template's root has to be an object.
  EXPECT_EQ(TemplateAsset::Parse("broken", "{\"name\": "), nullptr);
  EXPECT_EQ(TemplateAsset::Parse("list", "[1, 2]"), nullptr);
  EXPECT_EQ(capture.Texts(LogLevel::Error), (std::vector<std::string>{"template broken: not a JSON object",
                                                                      "template list: not a JSON object"}));
}

class AssetTableTest : public ::testing::Test {
 protected:
  void SetUp() override { Assets::Clear(); }
  void TearDown() override { Assets::Clear(); }
};

// Names are unique neither in the table nor across kinds: three assets share "icon". The typed
// Find picks by kind and gives null when no asset of that kind has the name; the untyped one
// returns the texture, which was added first.
TEST_F(AssetTableTest, FindsByNameAndKind) {
  auto texture = Texture::Decode("icon", Png());
  auto sprite = Sprite::FromTexture(texture);
  auto text = TextAsset::Create("icon", "also icon");
  Assets::Add(texture);
  Assets::Add(sprite);
  Assets::Add(text);
  Assets::Add(text);  // once only
  Assets::Add(nullptr);
  // Five calls to Add leave three entries, because the repeated text and the null are ignored.
  EXPECT_EQ(Assets::Count(), 3u);
  EXPECT_EQ(Assets::Find("icon"), texture);
  EXPECT_EQ(Assets::Find<Sprite>("icon"), sprite);
  EXPECT_EQ(Assets::Find<TextAsset>("icon"), text);
  EXPECT_EQ(Assets::Find<AudioClip>("icon"), nullptr);
  EXPECT_EQ(Assets::Find("other"), nullptr);
}

TEST_F(AssetTableTest, UnloadUnusedDropsWhatOnlyTheTableHoldsChainsIncluded) {
  // Weak pointers watch the objects without keeping them alive, so expired() shows that they were
  // really freed and not just taken out of the table.
  std::weak_ptr<Texture> atlasTexture;
  std::weak_ptr<TextAsset> dropped;
  auto kept = TextAsset::Create("kept", "held by the test");
  {
    // The strong locals live in this inner scope. Were they still alive at the sweep, they would
    // count as holders and nothing here would be dropped.
    auto texture = Texture::Decode("atlas", Png());
    atlasTexture = texture;
    Assets::Add(texture);
    Assets::Add(
        Sprite::FromTexture(texture));  // only the table holds the sprite; the sprite holds the texture
    auto text = TextAsset::Create("dropped", "nobody holds this");
    dropped = text;
    Assets::Add(text);
  }
  Assets::Add(kept);
  EXPECT_EQ(Assets::Count(), 4u);
  // The three are sprite, texture and text. The texture was added before the sprite that holds it,
  // so it becomes unused only once the sprite is gone; one pass in order of adding would miss it.
  EXPECT_EQ(Assets::UnloadUnusedAssets(), 3u);
  EXPECT_TRUE(atlasTexture.expired());
  EXPECT_TRUE(dropped.expired());
  EXPECT_EQ(Assets::Count(), 1u);
  EXPECT_TRUE(Assets::Contains(*kept));
  EXPECT_EQ(Assets::UnloadUnusedAssets(), 0u);
}

TEST_F(AssetTableTest, AHolderKeepsAnAssetThroughTheSweepAndAfterUnload) {
  auto texture = Texture::Decode("held", Png());
  Assets::Add(texture);
  std::weak_ptr<Sprite> sprite;
  {
    auto made = Sprite::FromTexture(texture);
    sprite = made;
    Assets::Add(made);
  }
  EXPECT_EQ(Assets::UnloadUnusedAssets(), 1u);  // the sprite; the texture is held here
  EXPECT_TRUE(sprite.expired());
  EXPECT_TRUE(Assets::Contains(*texture));
  EXPECT_TRUE(Assets::Unload(*texture));
  // Unload reports whether the asset was in the table, so a second call returns false.
  EXPECT_FALSE(Assets::Unload(*texture));
  EXPECT_FALSE(Assets::Contains(*texture));
  EXPECT_EQ(texture->Width(), 3);  // still a valid object for its holder
}

}  // namespace
