// `api --lua-ls DIR`: writes the Lua language server's annotation files for everything the client
// exposes to scripts, from the binding registry (script/lua_ls.h), plus the Lua event IDs and the
// lifecycle functions a script may define. Pointing an editor at DIR gives completion and checks that
// match this build (docs/scripting.md, "Editors").
#include <fmt/format.h>

#include <iostream>
#include <memory>
#include <string>

#include "app/command.h"
#include "app/register_all.h"
#include "framework/events.h"
#include "lua/script_instance.h"
#include "script/lua_ls.h"

namespace app {
namespace {

script::AnnotationFile EventsFile() {
  std::string text =
      "---@meta\n-- Written by `client api --lua-ls`: the IDs of the events gameEvent(id, object, text) "
      "receives.\n\n---@enum LuaEvent\nLuaEvent = {\n";
  for (const auto& [name, id] : framework::kLuaEventNames)
    text += fmt::format("  {} = {},\n", name, framework::MsgId(id));
  text += "}\n";
  return {"LuaEvent.lua", std::move(text)};
}

script::AnnotationFile HooksFile() {
  std::string text =
      "---@meta\n-- Written by `client api --lua-ls`: the lifecycle functions a component's script may "
      "define; the component calls those it finds.\n\n";
  for (const char* hook : lua::kHookNames)
    text += fmt::format("function {}() end\n", hook);
  return {"hooks.lua", std::move(text)};
}

CommandRunner MakeApi(CLI::App& command) {
  auto folder = std::make_shared<std::string>();
  command.add_option("--lua-ls", *folder, "Write annotation files for the Lua language server into DIR")
      ->option_text("DIR")
      ->required();
  command.footer(
      "One file per exposed class, LuaEvent.lua and hooks.lua; existing files of those names are "
      "replaced.");
  return [folder] {
    RegisterAllComponents();  // exposes every class to scripts, as when the client runs
    std::vector<script::AnnotationFile> files = script::ClassAnnotations();
    files.push_back(EventsFile());
    files.push_back(HooksFile());
    std::string error;
    if (!script::WriteAnnotations(*folder, files, error)) {
      std::cerr << "api: " << error << "\n";
      return kExitFailure;
    }
    std::cout << "api: " << files.size() << " annotation files in " << *folder << "\n";
    return 0;
  };
}

const CommandRegistration registration{"api", "Write the scripts' API for editors (Lua language server)",
                                       MakeApi};

}  // namespace
}  // namespace app
