#pragma once
// Everything a module needs to use the Lua environment and expose its classes to scripts.

#include "script/callable.h"
#include "script/class.h"
#include "script/error.h"
#include "script/function.h"
#include "script/lua_env.h"
#include "script/reference.h"
#include "script/stack.h"
#include "script/table.h"
