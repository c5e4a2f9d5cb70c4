/*
 * Prepares the shared starting point of script-cache tests: registered component types, a small
 * packed set of scripts and texts, and an object that carries the Lua host and the update tool.
 */
#include "support/packing/script_cache_content.h"

#include "engine/game_object.h"
#include "engine/register.h"
#include "engine/text_asset.h"
#include "framework/register.h"
#include "hotupdate/register.h"
#include "lua/register.h"

namespace testsupport {

void RegisterScriptCacheComponents() {
  engine::RegisterComponents();
  framework::RegisterComponents();
  lua::RegisterComponents();
  hotupdate::RegisterComponents();
}

assets::PackResult PackScriptCacheContent(const Content& content, const std::filesystem::path& bundleRoot) {
  // The folder names here must match those in the JSON below. "bare" lists base/main.lua.txt
  // without a prefix, while the other files get their scene bundle's name in front, such as
  // "Config/items.json".
  content.Write("base/main.lua.txt", "return 'main'");
  content.Write("lua/ui/login.lua.txt", "return {name = 'login'}");
  content.Write("config/items.json", "[1, 2, 3]");
  content.Write("pb/login.txt", "message Login {}");
  return content.Pack(R"({
      "archives": [{"name": "lua/base.ab", "folder": "base"}, {"name": "lua/lua.ab", "folder": "lua"},
                   {"name": "config.ab", "folder": "config"}, {"name": "pb.ab", "folder": "pb"}],
      "scenes": {"LuaScript": {"LuaScript": "lua/base.ab", "Lua": "lua/lua.ab", "Config": "config.ab",
                               "Protobuf": "pb.ab"}},
      "scripts": [{"bundle": "LuaScript", "bare": true}, "Lua", "Config", "Protobuf"]})",
                      bundleRoot);
}

LuaHostWithTool AddLuaHostWithTool(const std::string& code) {
  auto* object = engine::GameObject::Create("Lua");
  // The object stays inactive until the main script is set and the tool is attached, so neither
  // component wakes on a half-built object.
  object->SetActive(false);
  LuaHostWithTool added;
  added.host = object->AddComponent<lua::LuaInterface>();
  added.host->luaScript = engine::TextAsset::Create("main.lua.txt", code);
  added.tool = object->AddComponent<hotupdate::HotUpdateTool>();
  object->SetActive(true);
  return added;
}

}  // namespace testsupport
