// `client api --lua-ls DIR` on the real program: a file per exposed class, valid Lua each, in which every
// member that the binding registry holds appears (checked against the registry of this test's own
// process, filled as the program fills it), plus the Lua event IDs and the lifecycle functions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "assets/register.h"
#include "e2e/client_run.h"
#include "engine/register.h"
#include "framework/events.h"
#include "framework/register.h"
#include "gameplay/audio/register.h"
#include "gameplay/movement/register.h"
#include "hotupdate/register.h"
#include "lua/register.h"
#include "lua/script_instance.h"
#include "net/register.h"
#include "script/class_info.h"
#include "script/syntax_check.h"
#include "support/temp_dir.h"

namespace {

using script::detail::MemberKind;

std::string Slurp(const std::filesystem::path& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

void RegisterEverything() {
  engine::RegisterComponents();
  framework::RegisterComponents();
  lua::RegisterComponents();
  net::RegisterComponents();
  hotupdate::RegisterComponents();
  assets::RegisterComponents();
  gameplay::RegisterMovementComponents();
  gameplay::RegisterAudioComponents();
}

TEST(ApiCommand, EveryRegisteredMemberIsAnnotatedInValidLua) {
  testsupport::TempDir dir;
  const auto folder = dir / "api";
  e2etest::ClientRun run = e2etest::RunClient({"api", "--lua-ls", folder.string()});
  ASSERT_EQ(run.code, 0) << e2etest::Joined(run.lines);

  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    ++files;
    const std::string text = Slurp(entry.path());
    EXPECT_EQ(text.rfind("---@meta\n", 0), 0u) << entry.path();
    EXPECT_EQ(script::SyntaxError(text, entry.path().filename().string()), std::nullopt);
  }

  RegisterEverything();
  const auto& classes = script::detail::ClassRegistry::Instance().Classes();
  ASSERT_GT(classes.size(), 50u);
  std::size_t members = 0;
  for (const auto& info : classes) {
    const auto file = folder / (info->name + ".lua");
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << info->name;
    const std::string text = Slurp(file);
    EXPECT_NE(text.find("---@class " + info->name), std::string::npos) << info->name;
    for (const auto& member : info->members) {
      std::string wanted;
      switch (member.kind) {
        case MemberKind::Method:
          wanted = "function " + info->name + ":" + member.name + "(";
          break;
        case MemberKind::StaticFunction:
          wanted = "function " + info->name + "." + member.name + "(";
          break;
        case MemberKind::Constructor:
          wanted = "---@overload fun(";
          break;
        default:
          wanted = "---@field " + member.name + " ";
          break;
      }
      ++members;
      EXPECT_NE(text.find(wanted), std::string::npos) << info->name << ": " << wanted;
    }
  }
  EXPECT_GT(members, 300u);
  EXPECT_EQ(files, std::filesystem::exists(folder / "LuaEvent.lua") +
                       std::filesystem::exists(folder / "hooks.lua") +
                       std::set<std::string>([&] {
                         std::set<std::string> names;
                         for (const auto& info : classes)
                           names.insert(info->name);
                         return names;
                       }())
                           .size());

  const std::string events = Slurp(folder / "LuaEvent.lua");
  for (const auto& [name, id] : framework::kLuaEventNames)
    EXPECT_NE(events.find(std::string(name) + " = " + std::to_string(framework::MsgId(id))),
              std::string::npos)
        << name;
  const std::string hooks = Slurp(folder / "hooks.lua");
  for (const char* hook : lua::kHookNames)
    EXPECT_NE(hooks.find(std::string("function ") + hook + "()"), std::string::npos) << hook;

  // Typed from the C++ signatures.
  EXPECT_NE(Slurp(folder / "GameObject.lua")
                .find("---@param arg1 string\n---@return GameObject?\nfunction "
                      "GameObject.Find(arg1) end"),
            std::string::npos);
  EXPECT_NE(Slurp(folder / "Image.lua").find("---@field color Color\n"), std::string::npos);
}

}  // namespace
