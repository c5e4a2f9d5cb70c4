#pragma once
// The Lua side of `client test`: describe/it/before_each/after_each as busted names them, collected
// while the test file runs and then run in order, each test with its before_each functions from the
// outermost group in, and its after_each functions from the innermost out. A failure is reported with
// the error's own "FILE:LINE: message" (luassert places it at the test's line), else with the place of
// the `it`. Each result goes to __testkit.report(status, name, message, where).

namespace app {

inline constexpr const char* kTestPrelude = R"lua(
local kit = __testkit
local root = { name = '', children = {}, before = {}, after = {} }
local current = root

local function add(kind, name, fn)
  if type(name) ~= 'string' then error(kind .. ': the first argument must be a name', 3) end
  local node = { kind = kind, name = name, fn = fn, parent = current, where = kit.where(3),
                 children = {}, before = {}, after = {} }
  table.insert(current.children, node)
  return node
end

function describe(name, fn)
  if type(fn) ~= 'function' then error('describe: a function must follow the name', 2) end
  local node = add('describe', name, fn)
  local outer = current
  current = node
  local ok, problem = pcall(fn)
  current = outer
  if not ok then node.broken = tostring(problem) end
end
context = describe

function it(name, fn)
  if type(fn) ~= 'function' then error('it: a function must follow the name', 2) end
  add('it', name, fn)
end

function pending(name) add('pending', name) end
function before_each(fn) table.insert(current.before, fn) end
function after_each(fn) table.insert(current.after, fn) end

local function fullName(node)
  local parts = {}
  while node and node ~= root do table.insert(parts, 1, node.name) node = node.parent end
  return table.concat(parts, ' ')
end

local function chain(node, field, outerFirst)
  local groups = {}
  local at = node.parent
  while at do table.insert(groups, 1, at) at = at.parent end
  local list = {}
  if outerFirst then
    for _, g in ipairs(groups) do for _, f in ipairs(g[field]) do table.insert(list, f) end end
  else
    for i = #groups, 1, -1 do for _, f in ipairs(groups[i][field]) do table.insert(list, f) end end
  end
  return list
end

-- The error's text without the tracebacks that errors passing through the client's natives carry.
local function message(problem)
  if type(problem) == 'table' and problem.message ~= nil then problem = problem.message end
  return (tostring(problem):gsub('\n%s*stack traceback:.*$', ''))
end

local function runTest(node)
  kit.begin()
  local failure
  for _, f in ipairs(chain(node, 'before', true)) do
    local ok, problem = pcall(f)
    if not ok then failure = message(problem) break end
  end
  if not failure then
    local ok, problem = pcall(node.fn)
    if not ok then failure = message(problem) end
  end
  for _, f in ipairs(chain(node, 'after', false)) do
    local ok, problem = pcall(f)
    if not ok and not failure then failure = message(problem) end
  end
  kit.finish()
  if failure then
    kit.report('fail', fullName(node), failure, node.where)
  else
    kit.report('ok', fullName(node), '', node.where)
  end
end

local function walk(node)
  for _, child in ipairs(node.children) do
    if child.kind == 'it' then
      runTest(child)
    elseif child.kind == 'pending' then
      kit.report('pending', fullName(child), '', child.where)
    else
      if child.broken then kit.report('fail', fullName(child), child.broken, child.where) end
      walk(child)
    end
  end
end

function __testkit_run() walk(root) end
)lua";

}  // namespace app
