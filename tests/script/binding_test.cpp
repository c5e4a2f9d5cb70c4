// Exposing C++ classes and functions: members called with ':', conversions, error messages, and the
// trampoline's promise that a raised error never skips a C++ destructor.

#include <gtest/gtest.h>

#include <stdexcept>

#include "script/script.h"
#include "script/script_test.h"

namespace {

using script::Bytes;
using script::LuaEnv;
using script::LuaError;

// Counts live objects, copies included. Declaring the copy constructor and destructor suppresses
// the implicit move constructor, so a move runs the copy constructor and is counted too.
struct Counted {
  static inline int alive = 0;
  Counted() { ++alive; }
  Counted(const Counted&) { ++alive; }
  ~Counted() { --alive; }
};

struct Shape : Counted {
  virtual ~Shape() = default;
  int sides = 0;
  int Sides() const { return sides; }
};

// The constructor taking a side delegates to the default one first, so sides is 4 either way.
struct Square : Shape {
  Square() { sides = 4; }
  explicit Square(double side_) : Square() { side = side_; }
  double side = 1;
  double Area() const { return side * side; }
  void Scale(double by) { side *= by; }
};

int Total(const Shape& shape, int extra) {
  return shape.sides + extra;
}

// Copies are not counted on creation but would be on destruction, so the type serves as a local
// guard that is never copied.
struct Sentinel {
  static inline int alive = 0;
  Sentinel() { ++alive; }
  ~Sentinel() { --alive; }
};

struct Tools {
  static inline int setting = 3;
};

// Runs again for each test, because the fixture is constructed anew each time, so registering the
// same classes repeatedly has to work.
void Expose() {
  // With a getter and no setter, sides can be read from Lua but assigning to it is an error, also
  // through a Square.
  script::Class<Shape>("Shape").Property("sides", &Shape::Sides);
  script::Class<Square>("Square")
      .Base<Shape>()
      .Constructor<double>()
      .Field("side", &Square::side)
      .Method("Area", &Square::Area)
      .Method("Scale", &Square::Scale)
      .Method("Describe", [](const Square& self, const std::string& prefix) {
        // The cast drops the fraction, so 7.0 reads "7"; std::to_string on the double itself would
        // give "7.000000".
        return prefix + std::to_string(static_cast<int>(self.side));
      });
  // Tools is never instantiated: it lends its name to a table of static functions, each picked to
  // exercise one conversion or failure.
  script::Class<Tools>("Tools")
      .Static("Total", &Total)
      .Static("Reverse", [](Bytes bytes) { return Bytes(bytes.rbegin(), bytes.rend()); })
      .Static("Split", [](std::string text) { return std::make_tuple(text.substr(0, 1), text.substr(1)); })
      .Static("Sum",
              [](std::vector<int> values) {
                int sum = 0;
                for (int v : values)
                  sum += v;
                return sum;
              })
      .Static("Narrow", [](std::uint16_t id) { return id; })
      .Static("Single", [](float value) { return value; })
      .Static("Maybe", [](std::optional<std::string> text) { return text.value_or("none"); })
      .Static("CallBack", [](std::function<int(int)> f) { return f ? f(20) + 1 : -1; })
      .Static("MakeAdder", [](int n) { return std::function<int(int)>([n](int x) { return x + n; }); })
      .Static("Throw",
              [](std::string text) {
                // Its destructor runs only if the exception unwinds this frame normally. A Lua
                // error raised by longjmp from here could skip it and leave alive at 1.
                Sentinel guard;
                std::string big(4096, 'x');  // heap memory a skipped destructor would leak
                throw std::runtime_error("thrown: " + text);
              })
      .Static("TwoArgs", [](std::string text, int n) { return text.size() + static_cast<std::size_t>(n); })
      .StaticProperty(
          "setting", [] { return Tools::setting; }, [](int value) { Tools::setting = value; });
}

class BindingTest : public ::testing::Test {
 protected:
  // The members are constructed before this body, so env already exists when the classes are
  // registered.
  BindingTest() { Expose(); }
  LuaEnv env;

  std::string ErrorOf(const std::string& code) { return scripttest::ErrorOf(env, code); }
};

TEST_F(BindingTest, ValueClassesWithConstructorsFieldsAndMethods) {
  EXPECT_EQ(env.Evaluate<double>("local s = Square(3) s:Scale(2) return s:Area()"), 36.0);
  EXPECT_EQ(env.Evaluate<double>("local s = Square.new(2) s.side = 5 return s.side"), 5.0);
  EXPECT_EQ(env.Evaluate<int>("return Square(1).sides"), 4);  // inherited from Shape
  EXPECT_EQ(env.Evaluate<std::string>("return Square(7):Describe('side ')"), "side 7");
  EXPECT_EQ(env.Evaluate<int>("return Tools.Total(Square(1), 2)"), 6);  // Square passed as Shape&
  // Reading an unknown member gives nil, whereas writing one raises an error.
  EXPECT_TRUE(env.Evaluate<bool>("return Square(1).nothing == nil"));
}

TEST_F(BindingTest, LuaOwnsTheObjectsItMakes) {
  // The counter is static and shared by the whole process, so the checks compare with its value at
  // the start.
  int before = Counted::alive;
  env.Run("keep = Square(2) for i = 1, 50 do local s = Square(i) end", "t");
  // A full collection finalizes the 50 unreachable squares now; without it the count would depend
  // on the collector's pace.
  lua_gc(env.State(), LUA_GCCOLLECT, 0);
  EXPECT_EQ(Counted::alive, before + 1);
  auto kept = env.Globals().Get<Square>("keep");  // a copy for C++
  EXPECT_EQ(kept.side, 2);
  env.Run("keep = nil", "t");
  lua_gc(env.State(), LUA_GCCOLLECT, 0);
  EXPECT_EQ(Counted::alive, before + 1);  // only the C++ copy is left
}

TEST_F(BindingTest, ConversionsOfCommonTypes) {
  // The explicit length 4 keeps the bytes after the embedded zero, where a plain literal would end
  // the string at "b\xff".
  EXPECT_EQ(env.Evaluate<std::string>("return Tools.Reverse('a\\0\\255b')"), std::string("b\xff\0a", 4));
  // The tuple arrives as two Lua results, 'x' and 'yz', which are joined in reverse.
  EXPECT_EQ(env.Evaluate<std::string>("local a, b = Tools.Split('xyz') return b .. a"), "yzx");
  EXPECT_EQ(env.Evaluate<int>("return Tools.Sum({1, 2, 3})"), 6);
  EXPECT_EQ(env.Evaluate<int>("return Tools.Narrow(65535)"), 65535);
  EXPECT_EQ(env.Evaluate<double>("return Tools.Single(3.5)"), 3.5);
  // Infinity and NaN pass through as float values, although a finite number too large for a float
  // is refused.
  EXPECT_TRUE(env.Evaluate<bool>("return Tools.Single(math.huge) == math.huge"));
  EXPECT_TRUE(env.Evaluate<bool>("local x = Tools.Single(0/0) return x ~= x"));
  EXPECT_EQ(env.Evaluate<std::string>("return Tools.Maybe(nil) .. Tools.Maybe('x')"), "nonex");
  // The script function gets 20 and returns 40, and CallBack adds 1. A nil becomes an empty
  // std::function, which takes the -1 branch.
  EXPECT_EQ(env.Evaluate<int>("return Tools.CallBack(function(x) return x * 2 end)"), 41);
  EXPECT_EQ(env.Evaluate<int>("return Tools.CallBack(nil)"), -1);
  EXPECT_EQ(env.Evaluate<int>("return Tools.MakeAdder(5)(10)"), 15);
  // The setting is a C++ static that outlives each LuaEnv, so it is reset here rather than relying
  // on its initial value.
  Tools::setting = 3;
  env.Run("Tools.setting = Tools.setting + 1", "t");
  EXPECT_EQ(Tools::setting, 4);
}

// Two refusals look alike but differ: 1.5 and 1e300 cannot become a Lua integer at all, while
// 65536 and math.mininteger are integers that do not fit 16 bits. Argument numbers leave out self,
// so s:Scale('x') blames #1, and s.Scale(2) passes 2 as self and gets the bad self message.
TEST_F(BindingTest, BadArgumentsGiveLuasUsualMessages) {
  struct Case {
    const char* code;
    const char* message;
  } cases[] = {
      {"Tools.TwoArgs('x')", "t:1: bad argument #2 to 'TwoArgs' (number expected, got no value)"},
      {"Tools.TwoArgs({}, 1)", "t:1: bad argument #1 to 'TwoArgs' (string expected, got table)"},
      {"Tools.Narrow(65536)", "t:1: bad argument #1 to 'Narrow' (number out of range)"},
      {"Tools.Narrow(1.5)", "t:1: bad argument #1 to 'Narrow' (number has no integer representation)"},
      {"Tools.Narrow(1e300)", "t:1: bad argument #1 to 'Narrow' (number has no integer representation)"},
      {"Tools.Narrow(math.mininteger)", "t:1: bad argument #1 to 'Narrow' (number out of range)"},
      {"Tools.Single(1e300)", "t:1: bad argument #1 to 'Single' (number out of range)"},
      {"Tools.Single(-1e39)", "t:1: bad argument #1 to 'Single' (number out of range)"},
      {"Tools.Sum({1, 'x'})", "t:1: bad argument #1 to 'Sum' (element #2: number expected, got string)"},
      {"Tools.Total(1, 2)", "t:1: bad argument #1 to 'Total' (Shape expected, got number)"},
      {"local s = Square(1) s.Scale(2)", "t:1: calling 'Scale' on bad self (Square expected, got number)"},
      {"local s = Square(1) s:Scale('x')", "t:1: bad argument #1 to 'Scale' (number expected, got string)"},
      {"Square(1).sides = 3", "t:1: cannot set 'sides' of Square: no such writable property"},
      {"Tools.nothing = 1", "t:1: cannot set 'nothing' of Tools: no such writable static property"},
      {"Square('a')", "t:1: bad argument #1 to 'Square' (number expected, got string)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ErrorOf(c.code), c.message) << c.code;
}

TEST_F(BindingTest, CppExceptionsBecomeLuaErrorsAfterEveryDestructorRan) {
  Sentinel::alive = 0;
  EXPECT_EQ(ErrorOf("Tools.Throw('direct')"), "t:1: thrown: direct");
  EXPECT_EQ(Sentinel::alive, 0);
  // Throw is called directly by pcall, itself a C function, so there is no Lua line to name and
  // the message lacks the "t:1:" prefix.
  auto [ok, message] = env.Evaluate<std::tuple<bool, std::string>>("return pcall(Tools.Throw, 'caught')");
  EXPECT_FALSE(ok);
  EXPECT_EQ(message, "thrown: caught");
  EXPECT_EQ(Sentinel::alive, 0);
  // An argument converted before the bad one is destroyed too (LeakSanitizer checks the heap copy).
  EXPECT_EQ(ErrorOf("Tools.TwoArgs(string.rep('y', 10000), nil)"),
            "t:1: bad argument #2 to 'TwoArgs' (number expected, got nil)");
}

TEST_F(BindingTest, ErrorsCrossNestedCallsBothWays) {
  // Lua -> C++ -> Lua raising -> C++ exception -> Lua error -> C++ LuaError.
  try {
    env.Run("Tools.CallBack(function() error('deep') end)", "outer.lua");
    FAIL();
  } catch (const LuaError& error) {
    // The position appears twice because error() adds it inside the callback and the outer call
    // adds it again as the exception turns back into a Lua error. rfind from 0 compares the start
    // alone, so text may follow.
    EXPECT_EQ(error.Message().rfind("outer.lua:1: outer.lua:1: deep", 0), 0u) << error.Message();
  }
  // After the failed run the stack must be back to a single value, so errors do not pile up
  // leftovers.
  EXPECT_EQ(lua_gettop(env.State()), 1);
}

TEST_F(BindingTest, ScriptsCannotReachTheClassMetatables) {
  // getmetatable returns the __metatable field when there is one, here the class name, and the
  // same field makes setmetatable refuse.
  EXPECT_EQ(env.Evaluate<std::string>("return getmetatable(Square(1))"), "Square");
  EXPECT_EQ(env.Evaluate<std::string>("return getmetatable(Tools)"), "Tools");
  EXPECT_EQ(ErrorOf("setmetatable(Tools, {})"), "t:1: cannot change a protected metatable");
}

TEST_F(BindingTest, TablesAndFunctionsFromCpp) {
  script::Table t = env.NewTable();
  t.Set("n", 3);
  t.Set(1, std::string("first"));
  t.Set("square", Square(2.0));
  // The global and the C++ handle refer to one table, so the function that the script adds to t
  // can be read through the handle below.
  env.Globals().Set("t", t);
  env.Run("function t.f(a, b) return a .. b, #a end", "t");
  // The tuple as return type collects both Lua results: "ab" .. "c", and 2 as the length of the
  // first argument.
  auto f = t.Get<script::Function<std::tuple<std::string, int>(std::string, std::string)>>("f");
  auto [joined, length] = f("ab", "c");
  EXPECT_EQ(joined, "abc");
  EXPECT_EQ(length, 2);
  EXPECT_EQ(t.Get<std::string>(1), "first");
  EXPECT_EQ(t.Get<Square>("square").side, 2.0);
  // An absent function reads as an empty one that tests false, but an absent int throws, as does a
  // value of the wrong type.
  EXPECT_FALSE(t.Get<script::Function<void()>>("absent"));
  EXPECT_THROW(t.Get<int>("absent"), script::Error);
  EXPECT_THROW(t.Get<script::Function<void()>>("n"), script::Error);
  // Only index 1 counts towards the length; the string keys n, square and f do not.
  EXPECT_EQ(t.Length(), 1u);
}

}  // namespace
