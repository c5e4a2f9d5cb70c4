#pragma once
// An engine with every module's script bindings up to the gameplay utilities, and an object "Tools"
// carrying a CommonTool that scripts reach as `tool`.

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/register.h"
#include "framework/register.h"
#include "gameplay/util/common_tool.h"
#include "gameplay/util/register.h"
#include "hotupdate/register.h"
#include "lua/register.h"
#include "net/register.h"
#include "script/lua_env.h"
#include "script/main_env.h"

namespace gameplay {

inline void RegisterUtilTestModules() {
  engine::RegisterComponents();
  framework::RegisterComponents();
  lua::RegisterComponents();
  net::RegisterComponents();
  hotupdate::RegisterComponents();
  RegisterUtilComponents();
}

class UtilLuaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterUtilTestModules();
    tool_ = engine::GameObject::Create("Tools")->AddComponent<CommonTool>();
    Run("tool = GameObject.Find('Tools'):GetComponent('CommonTool')");
  }
  script::LuaEnv& Env() { return script::MainEnv::Get(); }
  void Run(const std::string& code) { Env().Run(code, "test"); }
  template <class R>
  R Eval(const std::string& code) {
    return Env().Evaluate<R>(code);
  }

  engine::Engine engine_;
  CommonTool* tool_ = nullptr;
};

}  // namespace gameplay
