// Scenes built here, drawn, encoded as PNG, read back (stb_image, through engine::Texture) and checked
// pixel by pixel where each element must or must not show.

#include "render/scene_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/image.h"
#include "engine/mesh_renderer.h"
#include "engine/rect_transform.h"
#include "engine/sorting_group.h"
#include "engine/text.h"
#include "engine/text_asset.h"
#include "engine/texture.h"
#include "gameplay/movement/lua_fighter.h"
#include "gameplay/movement/map_walks.h"
#include "gameplay/movement/register.h"
#include "gameplay/movement/story_board.h"
#include "gameplay/pathfinding/map_tool.h"
#include "gameplay/util/my_date_time.h"
#include "render/movement/figure_drawer.h"
#include "render/pathfinding/map_drawer.h"
#include "render/png.h"
#include "script/lua_env.h"
#include "script/main_env.h"

namespace {

using engine::GameObject;
using glm::u8vec4;

constexpr glm::vec4 kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kYellow{1, 1, 0, 1},
    kCyan{0, 1, 1, 1}, kWhite{1, 1, 1, 1};

class SceneRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = render::Font::Load(render::Font::kDefaultPath);
    ASSERT_NE(font_, nullptr) << "the font comes with fonts-dejavu-core (scripts/setup.sh)";
    canvas_ = GameObject::Create("Canvas");
    canvas_->AddComponent<engine::RectTransform>();  // its fields do not matter: the canvas is the screen
  }

  // A child of `parent` laid out by the given fields (fixed size, anchored at the middle by default).
  GameObject* Element(GameObject* parent, std::string name, glm::vec2 position, glm::vec2 size,
                      glm::vec2 anchorMin = {0.5f, 0.5f}, glm::vec2 anchorMax = {0.5f, 0.5f},
                      glm::vec2 pivot = {0.5f, 0.5f}) {
    GameObject* object = GameObject::Create(std::move(name), parent);
    auto* rect = object->AddComponent<engine::RectTransform>();
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    rect->pivot = pivot;
    return object;
  }
  engine::Image* Paint(GameObject* object, glm::vec4 color) {
    auto* image = object->AddComponent<engine::Image>();
    image->color = color;
    return image;
  }
  GameObject* Backdrop(glm::vec4 color) {
    GameObject* back = Element(canvas_, "Back", {0, 0}, {0, 0}, {0, 0}, {1, 1});
    Paint(back, color);
    return back;
  }

  // Draws the scene on a 200 × 100 canvas and reads the PNG back.
  std::shared_ptr<engine::Texture> Picture(const render::Drawers& drawers = render::Drawers::Standard()) {
    render::Canvas canvas(200, 100);
    render::DrawScene(engine_.Roots(), drawers, font_.get(), canvas);
    png_ = render::EncodePng(canvas);
    auto picture = engine::Texture::Decode("picture", png_);
    EXPECT_NE(picture, nullptr);
    return picture;
  }

  static u8vec4 Rgb(glm::vec4 c) { return u8vec4(glm::round(c * 255.0f)); }
  // Pixels in [x0, x1) × [y0, y1) close to `color` (each channel within 40).
  static int CountNear(const engine::Texture& t, int x0, int y0, int x1, int y1, glm::vec4 color) {
    const glm::ivec4 want = glm::ivec4(Rgb(color));
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const glm::ivec4 got = glm::ivec4(t.Pixel(x, y));
        if (std::abs(got.r - want.r) < 40 && std::abs(got.g - want.g) < 40 && std::abs(got.b - want.b) < 40)
          ++count;
      }
    return count;
  }

  engine::Engine engine_;
  std::unique_ptr<render::Font> font_;
  GameObject* canvas_ = nullptr;
  std::vector<std::uint8_t> png_;
};

TEST_F(SceneRendererTest, ImagesTextsInactiveObjectsAndSortingGroups) {
  Backdrop(kRed);
  GameObject* hidden = Element(canvas_, "Hidden", {0, 0}, {0, 0}, {0, 0}, {1, 1});
  Paint(hidden, kGreen);
  hidden->SetActive(false);
  Paint(Element(canvas_, "Left", {-50, 0}, {40, 40}), kBlue);  // x 30..70, y 30..70
  // Two overlapping images: the first in the hierarchy is in the higher sorting group, so it covers the
  // second where they meet.
  GameObject* low = Element(canvas_, "Over", {50, 0}, {40, 40});  // x 130..170
  low->AddComponent<engine::SortingGroup>()->sortingOrder = 5;
  Paint(low, kYellow);
  GameObject* high = Element(canvas_, "Under", {60, 0}, {40, 40});  // x 140..180
  high->AddComponent<engine::SortingGroup>()->sortingOrder = 1;
  Paint(high, kCyan);
  // A white label in the top-left corner, 60 × 30.
  auto* label =
      Element(canvas_, "Label", {0, 0}, {60, 30}, {0, 1}, {0, 1}, {0, 1})->AddComponent<engine::Text>();
  label->text = "HH";
  label->fontSize = 20;
  label->color = kWhite;

  auto picture = Picture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), 200);
  EXPECT_EQ(picture->Height(), 100);
  EXPECT_EQ(picture->Pixel(100, 90), Rgb(kRed));
  EXPECT_EQ(picture->Pixel(50, 50), (u8vec4{0, 0, 255, 255}));
  EXPECT_EQ(picture->Pixel(30, 30), (u8vec4{0, 0, 255, 255}));  // the rectangle's first pixel
  EXPECT_EQ(picture->Pixel(29, 50), (u8vec4{255, 0, 0, 255}));
  EXPECT_EQ(picture->Pixel(70, 50), (u8vec4{255, 0, 0, 255}));  // one past its last
  EXPECT_EQ(picture->Pixel(135, 50), (u8vec4{255, 255, 0, 255}));
  EXPECT_EQ(picture->Pixel(155, 50), (u8vec4{255, 255, 0, 255}));  // the overlap: the higher group
  EXPECT_EQ(picture->Pixel(175, 50), (u8vec4{0, 255, 255, 255}));
  EXPECT_EQ(CountNear(*picture, 0, 0, 200, 100, kGreen), 0);  // the inactive object
  // The label's glyphs: white pixels inside its rectangle, none outside it.
  EXPECT_GT(CountNear(*picture, 0, 0, 60, 30, kWhite), 40);
  EXPECT_EQ(CountNear(*picture, 60, 0, 200, 100, kWhite) + CountNear(*picture, 0, 30, 60, 100, kWhite), 0);

  // Sorting orders swapped: the later one in the hierarchy covers the overlap now.
  low->GetComponent<engine::SortingGroup>()->sortingOrder = 0;
  high->GetComponent<engine::SortingGroup>()->sortingOrder = 0;
  auto swapped = Picture();
  EXPECT_EQ(swapped->Pixel(155, 50), (u8vec4{0, 255, 255, 255}));
}

TEST_F(SceneRendererTest, TheSamePictureGivesTheSameBytes) {
  Backdrop({0.2f, 0.3f, 0.4f, 1});
  auto* text = Element(canvas_, "Label", {0, 0}, {180, 80})->AddComponent<engine::Text>();
  text->text = "Version 1.0.3 — ready";
  Picture();
  const std::vector<std::uint8_t> first = png_;
  Picture();
  EXPECT_EQ(png_, first);
  EXPECT_EQ(png_.size() > 8 && png_[1] == 'P' && png_[2] == 'N' && png_[3] == 'G', true);
}

TEST_F(SceneRendererTest, HierarchyOrderColourAlphaAndWhatIsLeftOut) {
  Backdrop(kRed);
  // Later siblings and children cover earlier ones.
  GameObject* panel = Element(canvas_, "Panel", {0, 0}, {100, 60});  // x 50..150, y 20..80
  Paint(panel, kBlue);
  Paint(Element(panel, "Child", {0, 0}, {0, 0}, {0, 0}, {0.5f, 1}), kGreen);  // the panel's left half
  // Half-transparent blue over the red backdrop.
  Paint(Element(canvas_, "Glass", {-90, 0}, {10, 10}), {0, 0, 1, 0.5f});  // x 5..15
  // A disabled image, and an image filled to a quarter from the left.
  Paint(Element(canvas_, "Off", {90, 0}, {10, 10}), kWhite)->SetEnabled(false);        // x 185..195
  Paint(Element(canvas_, "Bar", {0, -45}, {200, 10}), kYellow)->SetFillAmount(0.25f);  // y 90..100
  // A mesh renderer shows its first material's colour over its rectangle; without one it shows nothing.
  Element(canvas_, "Mesh", {-90, 30}, {10, 10})->AddComponent<engine::MeshRenderer>()->materials = {
      {"first", kCyan}, {"second", kWhite}};  // x 5..15, y 15..25
  GameObject::Create("NoRect")->AddComponent<engine::MeshRenderer>()->materials = {{"m", kWhite}};

  auto picture = Picture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Pixel(60, 50), (u8vec4{0, 255, 0, 255}));
  EXPECT_EQ(picture->Pixel(140, 50), (u8vec4{0, 0, 255, 255}));
  EXPECT_EQ(picture->Pixel(10, 50), (u8vec4{128, 0, 128, 255}));
  EXPECT_EQ(picture->Pixel(190, 50), (u8vec4{255, 0, 0, 255}));
  EXPECT_EQ(picture->Pixel(10, 95), (u8vec4{255, 255, 0, 255}));
  EXPECT_EQ(picture->Pixel(49, 95), (u8vec4{255, 255, 0, 255}));
  EXPECT_EQ(picture->Pixel(50, 95), (u8vec4{255, 0, 0, 255}));
  EXPECT_EQ(picture->Pixel(10, 20), (u8vec4{0, 255, 255, 255}));
  EXPECT_EQ(CountNear(*picture, 0, 0, 200, 100, kWhite), 0);
}

TEST_F(SceneRendererTest, SpritesAreStretchedOverTheirRectangleAndTinted) {
  // A 2 × 1 texture, white on the left and blue on the right, over a 40 × 20 image tinted half red.
  auto texture = engine::Texture::Create("two", 2, 1, {255, 255, 255, 255, 0, 0, 255, 255});
  ASSERT_NE(texture, nullptr);
  engine::Image* image = Paint(Element(canvas_, "Picture", {0, 0}, {40, 20}), {1, 0.5f, 1, 1});  // x 80..120
  ASSERT_TRUE(image->SetTexture(texture));
  // A sprite of the texture's right half only.
  engine::Image* right = Paint(Element(canvas_, "Right", {-80, 0}, {10, 10}), kWhite);  // x 15..25
  right->sprite = engine::Sprite::Create(texture, {1, 0, 1, 1});

  auto picture = Picture();
  EXPECT_EQ(picture->Pixel(85, 50), (u8vec4{255, 128, 255, 255}));
  EXPECT_EQ(picture->Pixel(115, 50), (u8vec4{0, 0, 255, 255}));
  EXPECT_EQ(picture->Pixel(17, 50), (u8vec4{0, 0, 255, 255}));
}

TEST_F(SceneRendererTest, ScaledPanelsScaleTheirContents) {
  GameObject* panel = Element(canvas_, "Panel", {0, 0}, {40, 20});           // x 80..120, y 40..60
  panel->GetTransform().SetLocalScale({2, 2, 1});                            // x 60..140, y 30..70
  Paint(Element(panel, "Left", {0, 0}, {0, 0}, {0, 0}, {0.5f, 1}), kGreen);  // x 60..100
  auto picture = Picture();
  EXPECT_EQ(picture->Pixel(61, 31), (u8vec4{0, 255, 0, 255}));
  EXPECT_EQ(picture->Pixel(99, 69), (u8vec4{0, 255, 0, 255}));
  EXPECT_EQ(picture->Pixel(100, 50), (u8vec4{0, 0, 0, 255}));
  EXPECT_EQ(picture->Pixel(59, 50), (u8vec4{0, 0, 0, 255}));
}

TEST_F(SceneRendererTest, TextsWrapTakeTheirColourAndAlphaAndColourTags) {
  // "HH HH" is wider than 40 pixels at 20: the second word goes to a second line.
  auto* wrapped =
      Element(canvas_, "Wrapped", {0, 0}, {40, 60}, {0, 1}, {0, 1}, {0, 1})->AddComponent<engine::Text>();
  wrapped->text = "HH HH";
  wrapped->fontSize = 20;
  wrapped->color = kWhite;
  // Half-transparent white over black: grey glyphs. A colour tag: green glyphs, and the tag itself
  // takes no room (the word starts at the rectangle's left edge).
  auto* faded =
      Element(canvas_, "Faded", {100, 0}, {100, 30}, {0, 1}, {0, 1}, {0, 1})->AddComponent<engine::Text>();
  faded->text = "HH";
  faded->fontSize = 20;
  faded->color = {1, 1, 1, 0.5f};
  auto* tagged =
      Element(canvas_, "Tagged", {100, -50}, {100, 30}, {0, 1}, {0, 1}, {0, 1})->AddComponent<engine::Text>();
  tagged->text = "<color=#00FF00>HH</color>";
  tagged->fontSize = 20;
  tagged->color = kWhite;

  auto picture = Picture();
  EXPECT_GT(CountNear(*picture, 0, 0, 40, 23, kWhite), 20);   // first line
  EXPECT_GT(CountNear(*picture, 0, 23, 40, 50, kWhite), 20);  // second line
  EXPECT_GT(CountNear(*picture, 100, 0, 200, 30, {0.5f, 0.5f, 0.5f, 1}), 20);
  EXPECT_EQ(CountNear(*picture, 100, 0, 200, 30, kWhite), 0);
  EXPECT_GT(CountNear(*picture, 100, 50, 120, 80, kGreen), 20);
  EXPECT_EQ(CountNear(*picture, 100, 50, 200, 80, kWhite), 0);

  // Wide enough for one line: nothing below the first.
  wrapped->GetComponent<engine::RectTransform>()->sizeDelta = {90, 60};
  auto oneLine = Picture();
  EXPECT_EQ(CountNear(*oneLine, 0, 25, 90, 60, kWhite), 0);
}

TEST_F(SceneRendererTest, LineEndsAndTabsShowNoGlyphs) {
  auto* text = Element(canvas_, "Label", {0, 0}, {180, 80})->AddComponent<engine::Text>();
  text->color = kWhite;
  text->text = "HH \nHH";
  Picture();
  const std::vector<std::uint8_t> plain = png_;
  text->text = "HH\t\r\nHH";  // a tab is a space; a carriage return shows nothing (no missing-glyph box)
  Picture();
  EXPECT_EQ(png_, plain);
  text->text = "HH\x01\nHH";  // nor does another control character
  Picture();
  EXPECT_EQ(png_, plain);
  // A character the font lacks does show, as the font's missing-glyph box.
  text->text = "HH\xE4\xB8\xAD\nHH";
  Picture();
  EXPECT_NE(png_, plain);
}

TEST_F(SceneRendererTest, AMapDrawsItsCellsThroughItsOwnDrawer) {
  // A 4 × 2 map over the whole 200 × 100 picture: cells of 50 × 50, column from the left, row from the top.
  auto* map = GameObject::Create("Map")->AddComponent<gameplay::MapTool>();
  map->Init(nullptr, 4, 2);
  map->UpdateMap(0, 0, 1);
  map->UpdateMap(3, 1, 1);
  render::Drawers drawers = render::Drawers::Standard();
  EXPECT_EQ(Picture(drawers)->Pixel(25, 25), (u8vec4{0, 0, 0, 255}));  // no drawer, nothing drawn

  render::AddMapDrawer(drawers);
  auto picture = Picture(drawers);
  EXPECT_EQ(picture->Pixel(25, 25), Rgb(render::kOpenCell));
  EXPECT_EQ(picture->Pixel(175, 75), Rgb(render::kOpenCell));
  EXPECT_EQ(picture->Pixel(75, 25), Rgb(render::kBlockedCell));
  EXPECT_EQ(picture->Pixel(25, 75), Rgb(render::kBlockedCell));
  EXPECT_NE(picture->Pixel(50, 25), Rgb(render::kBlockedCell));  // the line between two cells

  // A map with more cells than the picture has pixels: each pixel shows the cell under its centre, with
  // no lines. Columns 0 to 9 of rows 0 to 4 are open: pixel (0, 0) shows cell (2, 2), (1, 0) cell (7, 2),
  // (0, 1) cell (2, 7).
  map->Init(nullptr, 1000, 500);
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 5; ++y)
      map->UpdateMap(x, y, 1);
  auto fine = Picture(drawers);
  EXPECT_EQ(fine->Pixel(0, 0), Rgb(render::kOpenCell));
  EXPECT_EQ(fine->Pixel(1, 0), Rgb(render::kOpenCell));
  EXPECT_EQ(fine->Pixel(2, 0), Rgb(render::kBlockedCell));
  EXPECT_EQ(fine->Pixel(0, 1), Rgb(render::kBlockedCell));
  EXPECT_EQ(CountNear(*fine, 0, 0, 200, 100, render::kBlockedCell), 200 * 100 - 2);
}

TEST_F(SceneRendererTest, AWalkingFigureIsADiscOverTheCellItsLocalPositionNames) {
  // A map screen at x 20..180, y 10..90 of the picture, 5 rows of 16-pixel cells; the figure under a
  // plain layer of it, where a walk leaves it on column 3, row 1: at ((3 - 1)·16, (5 - 1)·16) from the
  // origin plus half a unit, so its disc covers pixels x 68..84, y 26..42.
  gameplay::RegisterMovementComponents();  // the figure's script binding, which it makes when it wakes
  GameObject* screen = Element(canvas_, "Screen", {0, 0}, {160, 80});
  GameObject* hero = GameObject::Create("Hero", GameObject::Create("Layer", screen));
  hero->SetActive(false);  // it wakes, and reads its script, once that is set
  auto* figure = hero->AddComponent<gameplay::Entity::LuaFighter>();
  figure->luaScript = engine::TextAsset::Create("Hero.lua.txt", "-- a figure that only stands");
  figure->size = 16;
  hero->SetActive(true);
  hero->GetTransform().SetLocalPosition({32.5f, 64.5f, 0});
  render::Drawers drawers = render::Drawers::Standard();
  EXPECT_EQ(Picture(drawers)->Pixel(76, 34), (u8vec4{0, 0, 0, 255}));  // no drawer, nothing drawn

  render::AddFigureDrawer(drawers);
  auto picture = Picture(drawers);
  EXPECT_EQ(picture->Pixel(76, 34), Rgb(render::kFigureFill));  // the middle
  EXPECT_EQ(picture->Pixel(68, 34), Rgb(render::kFigureEdge));  // the rim, at the cell's left edge
  EXPECT_EQ(picture->Pixel(83, 34), Rgb(render::kFigureEdge));  // and at its right edge
  EXPECT_EQ(picture->Pixel(68, 26), (u8vec4{0, 0, 0, 255}));    // the cell's corner lies outside the disc
  EXPECT_EQ(picture->Pixel(67, 34), (u8vec4{0, 0, 0, 255}));    // nothing beside the cell
  EXPECT_EQ(picture->Pixel(76, 42), (u8vec4{0, 0, 0, 255}));
  EXPECT_EQ(CountNear(*picture, 0, 0, 200, 100, render::kFigureFill),
            CountNear(*picture, 68, 26, 84, 42, render::kFigureFill));

  // Before its first walk a figure has no size: a small disc, on 8-pixel cells (10 rows): column 5, row 2
  // at x 60..68, y 26..34.
  figure->size = 0;
  auto unsized = Picture(drawers);
  EXPECT_EQ(unsized->Pixel(64, 30), Rgb(render::kFigureFill));
  EXPECT_EQ(unsized->Pixel(76, 34), (u8vec4{0, 0, 0, 255}));
}

TEST_F(SceneRendererTest, AFigureStandsOnTheCellItsWalkReported) {
  // A real map screen: a 6 × 4 map of 16-pixel cells at x 52..148, y 18..82, its origin where the
  // content leaves it, and a figure walked by StartStoryBoard; the disc ends on the last cell of the
  // path, which is where "moveCompleted" says it is.
  gameplay::RegisterMovementComponents();
  GameObject* screen = Element(canvas_, "Screen", {0, 0}, {96, 64});
  auto* map = screen->AddComponent<gameplay::MapTool>();
  GameObject* origin = GameObject::Create("Origin", screen);
  map->Init(origin, 6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      map->UpdateMap(x, y, 1);
  GameObject* hero = GameObject::Create("Hero", origin);
  hero->SetActive(false);
  auto* figure = hero->AddComponent<gameplay::Entity::LuaFighter>();
  figure->luaScript =
      engine::TextAsset::Create("Hero.lua.txt", "function moveCompleted(cell) _G.arrived = cell end");
  hero->SetActive(true);
  gameplay::StoryBoard::RemoveAll();
  gameplay::MyDateTime::SetClocks(
      {[this] { return static_cast<std::int32_t>(std::llround(engine_.Time() * 1000)); },
       [] { return gameplay::MyDateTime::Before1970Ticks; }});
  engine_.Step(0.05);  // the map's first frame sets the movement clock
  gameplay::StartStoryBoard(*map, screen, hero, "|0_0|4_2", 1, 16);
  for (int frame = 0; frame < 200 && gameplay::StoryBoard::ContainStoryBoard("Hero"); ++frame)
    engine_.Step(0.05);
  gameplay::MyDateTime::ResetClocks();
  ASSERT_EQ(script::MainEnv::Get().Globals().Get<std::string>("arrived"), "4_2");

  render::Drawers drawers = render::Drawers::Standard();
  render::AddFigureDrawer(drawers);
  auto picture = Picture(drawers);
  // Cell (4, 2): pixels x 52 + 64 .. 52 + 80, y 18 + 32 .. 18 + 48.
  EXPECT_EQ(picture->Pixel(124, 58), Rgb(render::kFigureFill));
  EXPECT_EQ(CountNear(*picture, 0, 0, 200, 100, render::kFigureFill),
            CountNear(*picture, 116, 50, 132, 66, render::kFigureFill));

  // The screen scaled twice about its middle: 32-pixel cells from x 4, y -14; the disc on the same cell.
  screen->GetTransform().SetLocalScale({2, 2, 1});
  auto scaled = Picture(drawers);
  EXPECT_EQ(scaled->Pixel(148, 66), Rgb(render::kFigureFill));
  EXPECT_EQ(CountNear(*scaled, 0, 0, 200, 100, render::kFigureFill),
            CountNear(*scaled, 132, 50, 164, 82, render::kFigureFill));
}

}  // namespace

namespace {

TEST_F(SceneRendererTest, AGroupsOrderCountsAmongTheUnitsOfItsEnclosingGroupOnly) {
  GameObject* outer = Element(canvas_, "Outer", {0, 0}, {0, 0}, {0, 0}, {1, 1});
  outer->AddComponent<engine::SortingGroup>()->sortingOrder = 0;
  GameObject* top = Element(outer, "Top", {-50, 0}, {100, 100});  // x 0..100
  top->AddComponent<engine::SortingGroup>()->sortingOrder = 10;
  Paint(top, kRed);
  Paint(Element(outer, "Plain", {0, 0}, {100, 100}), kGreen);             // x 50..150, order 0 inside Outer
  GameObject* sibling = Element(canvas_, "Sibling", {60, 0}, {80, 100});  // x 120..200
  sibling->AddComponent<engine::SortingGroup>()->sortingOrder = 1;
  Paint(sibling, kBlue);
  // A disabled group sorts nothing: its object is drawn in hierarchy order like any other.
  GameObject* off = Element(canvas_, "Off", {-95, 0}, {10, 10});  // x 0..10
  auto* offGroup = off->AddComponent<engine::SortingGroup>();
  offGroup->sortingOrder = -5;
  offGroup->SetEnabled(false);
  Paint(off, kYellow);

  auto picture = Picture();
  EXPECT_EQ(picture->Pixel(25, 20), (u8vec4{255, 0, 0, 255}));
  EXPECT_EQ(picture->Pixel(75, 50), (u8vec4{255, 0, 0, 255}));  // Top covers the later Plain
  EXPECT_EQ(picture->Pixel(110, 50), (u8vec4{0, 255, 0, 255}));
  EXPECT_EQ(picture->Pixel(130, 50), (u8vec4{0, 0, 255, 255}));  // Sibling's 1 beats Outer's 0
  EXPECT_EQ(picture->Pixel(5, 50), (u8vec4{255, 255, 0, 255}));
}

TEST_F(SceneRendererTest, AChainOfAnyDepthIsDrawnWithoutDeepCalls) {
  // 200,000 objects, each the child of the one before and each a sorting group of its own, an image at
  // the bottom: a recursive walk or copied sort keys would run out of stack or memory here.
  GameObject* parent = canvas_;
  for (int i = 0; i < 200000; ++i) {
    parent = GameObject::Create("Link", parent);
    parent->AddComponent<engine::SortingGroup>()->sortingOrder = i % 3;
  }
  Paint(parent, kBlue);  // no RectTransform on the way: the whole picture
  EXPECT_EQ(Picture()->Pixel(100, 50), (u8vec4{0, 0, 255, 255}));
}

}  // namespace
