/*
 * Turns JSON request lines into calls on Crypt and the results back into JSON lines.
 * RunCryptRequests splits the input at line feeds and hands each non-blank line within the limit
 * to AnswerCryptRequest, which parses it, finds the operation by name in kOps and checks the
 * argument count. The operation's lambda then pulls its arguments through Args, which decodes them
 * and remembers the first failure instead of throwing. That error is looked at only after the
 * lambda has run, so a bad argument leads to a discarded result.
 */
#include "net/crypt/crypt_requests.h"

#include <charconv>
#include <istream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <span>

#include "engine/json_read.h"
#include "net/crypt/crypt.h"

namespace net {

namespace {

using nlohmann::json;

// Accepts both letter cases and refuses the whole text for an odd length or a stray character;
// empty input gives empty bytes, not nullopt. For "4a" the digits 4 and 10 combine to 4 << 4 | 10
// = 74.
std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes(hex.size() / 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int hi = digit(hex[2 * i]);
    const int lo = digit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[i] = static_cast<char>(hi << 4 | lo);
  }
  return bytes;
}

std::string ToPlainHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(2 * bytes.size(), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Where char is signed, a byte such as 0xC5 would be negative and index before kDigits; as
    // unsigned it gives 12 and 5, so "c5".
    const auto b = static_cast<unsigned char>(bytes[i]);
    hex[2 * i] = kDigits[b >> 4];
    hex[2 * i + 1] = kDigits[b & 15];
  }
  return hex;
}

std::optional<std::uint64_t> FromDecimal(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty()) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first non-digit, so "12a" is caught by the end check, while a value
  // above 2^64 - 1 sets ec. Signs and leading spaces match nothing and fail too.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Reads the arguments of one request; the first problem found becomes the answer's error text.
class Args {
 public:
  Args(std::string_view op, const json& args) : op_(op), args_(args) {}

  const std::string& error() const { return error_; }

  std::string Hex(std::size_t i) {
    if (const std::string* text = String(i, "a hexadecimal byte text")) {
      if (auto bytes = FromHex(*text)) return *bytes;
      Fail(i, "a hexadecimal byte text");
    }
    return {};
  }

  std::string Text(std::size_t i) {
    if (const std::string* text = String(i, "a string")) return *text;
    return {};
  }

  std::uint64_t Decimal(std::size_t i) {
    constexpr const char* kWhat = "a decimal string of an unsigned 64-bit integer";
    if (const std::string* text = String(i, kWhat)) {
      if (auto value = FromDecimal(*text)) return *value;
      Fail(i, kWhat);
    }
    return 0;
  }

 private:
  const std::string* String(std::size_t i, const char* what) {
    // After a first failure the later arguments are no longer looked at. The range check sets no
    // error, because AnswerCryptRequest has already matched the count to the arity.
    if (!error_.empty() || i >= args_.size()) return nullptr;
    if (!args_[i].is_string()) {
      Fail(i, what);
      return nullptr;
    }
    return args_[i].get_ptr<const std::string*>();
  }

  void Fail(std::size_t i, const char* what) {
    if (error_.empty())
      error_ = std::string(op_) + ": argument " + std::to_string(i + 1) + " must be " + what;
  }

  std::string_view op_;
  const json& args_;
  std::string error_;
};

struct Op {
  std::string_view name;
  std::size_t arity;
  json (*run)(Args& a);
};

// Arguments are read into locals first, in order, so that the first bad one is the one reported.
const Op kOps[] = {
    {"Base64Encode", 1, [](Args& a) -> json { return Crypt::Base64Encode(a.Hex(0)); }},
    {"Base64Decode", 1, [](Args& a) -> json { return ToPlainHex(Crypt::Base64Decode(a.Text(0))); }},
    {"Hmac64", 2,
     [](Args& a) -> json {
       // C++ leaves the evaluation order of function arguments open, so with both reads inside the
       // call, argument 2 could be reported before argument 1.
       const std::string x = a.Hex(0);
       const std::string y = a.Hex(1);
       return ToPlainHex(Crypt::Hmac64(x, y));
     }},
    {"hashKey", 1, [](Args& a) -> json { return ToPlainHex(Crypt::hashKey(a.Hex(0))); }},
    {"DhExchange", 1, [](Args& a) -> json { return ToPlainHex(Crypt::DhExchange(a.Hex(0))); }},
    {"DhSecret", 2,
     [](Args& a) -> json {
       const std::string x = a.Hex(0);
       const std::string y = a.Hex(1);
       return ToPlainHex(Crypt::DhSecret(x, y));
     }},
    {"Desencode", 2,
     [](Args& a) -> json {
       const std::string key = a.Hex(0);
       const std::string text = a.Hex(1);
       return ToPlainHex(Crypt::Desencode(key, text));
     }},
    {"ToHex", 1, [](Args& a) -> json { return Crypt::ToHex(a.Hex(0)); }},
    {"mulModP", 2,
     [](Args& a) -> json {
       const std::uint64_t x = a.Decimal(0);
       const std::uint64_t y = a.Decimal(1);
       return std::to_string(Crypt::mulModP(x, y));
     }},
    {"powmodp", 2,
     [](Args& a) -> json {
       const std::uint64_t x = a.Decimal(0);
       const std::uint64_t y = a.Decimal(1);
       return std::to_string(Crypt::powmodp(x, y));
     }},
    {"RandomKey", 0, [](Args&) -> json { return ToPlainHex(Crypt::RandomKey()); }},
};

// Without indentation, and with line feeds in strings escaped, an answer stays on one line. The
// replace handler turns invalid UTF-8 into U+FFFD where dump would otherwise throw.
std::string Dump(const json& answer) {
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string Error(std::string text) {
  return Dump(json{{"error", std::move(text)}});
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

std::string AnswerCryptRequest(std::string_view line) {
  // Requests are flat (an op and a list of texts and numbers); deeper nesting is refused before the JSON
  // library builds it, which would otherwise cost gigabytes for one long line of brackets.
  std::string problem;
  const auto parsed = engine::ParseJson(line, {.maxBytes = kMaxCryptRequestLine, .maxDepth = 16}, problem);
  if (!parsed && problem == engine::kNotJson) return Error("malformed request: not a JSON text");
  if (!parsed) return Error("malformed request: " + problem);
  const json& request = *parsed;
  // The order matters: contains is false for a non-object, and operator[] on a const json needs
  // the key to be present.
  if (!request.is_object() || !request.contains("op") || !request["op"].is_string()) {
    return Error("malformed request: expected {\"op\": NAME, \"args\": [...]}");
  }
  const auto& name = request["op"].get_ref<const std::string&>();
  static const json kNoArgs = json::array();
  // A request without args counts as having an empty list, which is enough for RandomKey. Both
  // branches are const lvalues, so the reference binds without a copy.
  const json& args = request.contains("args") ? request["args"] : kNoArgs;
  if (!args.is_array()) return Error("malformed request: \"args\" must be an array");
  for (const Op& op : kOps) {
    if (op.name != name) continue;
    if (args.size() != op.arity) {
      return Error(name + ": expects " + std::to_string(op.arity) + " argument" + (op.arity == 1 ? "" : "s") +
                   ", got " + std::to_string(args.size()));
    }
    Args reader(name, args);
    json result = op.run(reader);
    if (!reader.error().empty()) return Error(reader.error());
    return Dump(json{{"result", std::move(result)}});
  }
  return Error("unknown op: " + name);
}

int RunCryptRequests(std::istream& in, std::ostream& out, std::size_t maxLine) {
  std::streambuf* source = in.rdbuf();
  if (source == nullptr) return 1;
  std::string line;
  for (;;) {
    line.clear();
    bool tooLong = false;
    bool any = false;
    int ch;
    // sbumpc returns an int, which keeps byte 0xFF apart from end of input. An overlong line is
    // read up to its line feed but stored only up to maxLine: with a limit of 4, "abcdef" keeps
    // "abcd" and drops the rest.
    while ((ch = source->sbumpc()) != std::char_traits<char>::eof() && ch != '\n') {
      any = true;
      if (line.size() < maxLine) {
        line.push_back(static_cast<char>(ch));
      } else {
        tooLong = true;
      }
    }
    // A last line without a line feed has set any, so it is still answered before the check at the
    // loop's end stops the reading.
    if (!any && ch != '\n') break;  // end of input
    if (tooLong) {
      out << Error("malformed request: line longer than " + std::to_string(maxLine) + " bytes") << '\n'
          << std::flush;
    } else if (!IsBlank(line)) {
      out << AnswerCryptRequest(line) << '\n' << std::flush;
    }
    if (!out) return 1;
    if (ch != '\n') break;
  }
  return 0;
}

}  // namespace net
