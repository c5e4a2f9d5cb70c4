#pragma once
// Errors of the binding layer, as C++ exceptions.
//
// Error: a value could not cross between C++ and Lua (a wrong type, an unexposed class, a closed
// environment). LuaError: a script raised an error inside a call made from C++; it carries the Lua
// message and the traceback taken where the error was raised. what() is the message, a line break and
// the traceback, so that the engine's callback boundary logs both.

#include <stdexcept>
#include <string>

namespace script {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LuaError : public Error {
 public:
  LuaError(std::string message, std::string traceback)
      : Error(traceback.empty() ? message : message + "\n" + traceback),
        message_(std::move(message)),
        traceback_(std::move(traceback)) {}

  const std::string& Message() const { return message_; }
  const std::string& Traceback() const { return traceback_; }

 private:
  std::string message_;
  std::string traceback_;
};

// A value of the wrong kind at one place of a native call's arguments. The trampoline turns it into
// Lua's usual "bad argument #n to 'name' (...)" message.
class ArgError : public Error {
 public:
  ArgError(int index, const std::string& detail) : Error(detail), index_(index) {}
  int Index() const { return index_; }

 private:
  int index_;
};

}  // namespace script
