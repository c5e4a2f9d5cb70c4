/*
 * Feeds JSON requests to AnswerCryptRequest and RunCryptRequests and compares the answers. Bytes
 * travel as hexadecimal text, Base64 as itself and 64-bit integers as decimal strings; an answer
 * carries either a result or an error. The table covers single requests, and the stream tests
 * cover how lines are split, skipped and answered in order. Most comparisons take the whole text,
 * so a change in spacing or in the wording of an error breaks them.
 */
#include "net/crypt/crypt_requests.h"

#include <gtest/gtest.h>

#include <sstream>

namespace net {
namespace {

// One request and the exact answer expected for it; both are views of string literals.
struct Exchange {
  std::string_view request;
  std::string_view answer;
};

// A function that refuses its input still yields a result: Base64Decode gives the hex of "error",
// and DhExchange of a zero key the hex of "Can't be 0". The error member is for requests that
// can't be run, and its messages number arguments from 1. For mulModP the modulus is 2^64 - 59, so
// 2^32 * 2^32 = 2^64 leaves 59, while 2^64 - 1 times 1 comes back unreduced.
constexpr Exchange kAnswers[] = {
    {R"({"op":"Base64Encode","args":["666f6f"]})", R"({"result":"Zm9v"})"},
    {R"({"op":"Base64Encode","args":["FFFE"]})", R"({"result":"//4="})"},  // upper case is read too
    {R"({"op":"Base64Encode","args":[""]})", R"({"result":""})"},
    {R"({"op":"Base64Decode","args":["Zm9vYg=="]})", R"({"result":"666f6f62"})"},
    {R"({"op":"Base64Decode","args":["QUJ"]})", R"({"result":"6572726f72"})"},  // "error"
    {R"({"op":"Base64Decode","args":["QUJD\r"]})", R"({"result":"6572726f72"})"},
    {R"({"op":"Hmac64","args":["6162636465666768","3132333435363738"]})", R"({"result":"fe3bcdd7a8bb7ce5"})"},
    {R"({"op":"Hmac64","args":["61","3132333435363738"]})", R"({"result":"a2a90fe5ec190ee5"})"},
    {R"({"op":"hashKey","args":[""]})", R"({"result":"05150000a7c6674e"})"},
    {R"({"op":"DhExchange","args":["0200000000000000"]})", R"({"result":"1900000000000000"})"},
    {R"({"op":"DhExchange","args":["0000000000000000"]})", R"({"result":"43616e27742062652030"})"},
    {R"({"op":"DhExchange","args":["00000000000000"]})", R"({"result":""})"},
    {R"({"op":"DhSecret","args":["c5ffffffffffffff","0100000000000000"]})",
     R"({"result":"c5ffffffffffffff"})"},
    {R"({"op":"DhSecret","args":["0000000000000000","0100000000000000"]})", R"({"result":""})"},
    {R"({"op":"Desencode","args":["133457799bbcdff1","0123456789abcdef"]})",
     R"({"result":"85e813540f0ab40587ab78d11e188df6"})"},
    {R"({"op":"mulModP","args":["18446744073709551557","2"]})", R"({"result":"0"})"},
    {R"({"op":"mulModP","args":["18446744073709551615","1"]})", R"({"result":"18446744073709551615"})"},
    {R"({"op":"mulModP","args":["4294967296","4294967296"]})", R"({"result":"59"})"},
    {R"({"op":"powmodp","args":["18446744073709551557","1"]})", R"({"result":"18446744073709551557"})"},
    {R"({"op":"powmodp","args":["5","3"]})", R"({"result":"125"})"},
    // Malformed requests: the answer names the problem.
    {"not json", R"({"error":"malformed request: not a JSON text"})"},
    {R"([1,2])", R"({"error":"malformed request: expected {\"op\": NAME, \"args\": [...]}"})"},
    {R"({"args":[]})", R"({"error":"malformed request: expected {\"op\": NAME, \"args\": [...]}"})"},
    {R"({"op":"RandomKey","args":{}})", R"({"error":"malformed request: \"args\" must be an array"})"},
    {R"({"op":"digestMd5","args":[]})", R"({"error":"unknown op: digestMd5"})"},
    {R"({"op":"Hmac64","args":["00"]})", R"({"error":"Hmac64: expects 2 arguments, got 1"})"},
    {R"({"op":"RandomKey","args":["00"]})", R"({"error":"RandomKey: expects 0 arguments, got 1"})"},
    {R"({"op":"Desencode","args":["zz","00"]})",
     R"({"error":"Desencode: argument 1 must be a hexadecimal byte text"})"},
    {R"({"op":"Desencode","args":["00","abc"]})",
     R"({"error":"Desencode: argument 2 must be a hexadecimal byte text"})"},
    {R"({"op":"Base64Decode","args":[5]})", R"({"error":"Base64Decode: argument 1 must be a string"})"},
    {R"({"op":"mulModP","args":["1","18446744073709551616"]})",
     R"({"error":"mulModP: argument 2 must be a decimal string of an unsigned 64-bit integer"})"},
    {R"({"op":"mulModP","args":[1,2]})",
     R"({"error":"mulModP: argument 1 must be a decimal string of an unsigned 64-bit integer"})"},
    {R"({"op":"powmodp","args":["-1","2"]})",
     R"({"error":"powmodp: argument 1 must be a decimal string of an unsigned 64-bit integer"})"},
    {R"({"op":"powmodp","args":[" 1","2"]})",
     R"({"error":"powmodp: argument 1 must be a decimal string of an unsigned 64-bit integer"})"},
    {R"({"op":"ToHex","args":[[[[[[[[[[[[[[[[[["01"]]]]]]]]]]]]]]]]]})",
     R"({"error":"malformed request: nested deeper than 16 levels"})"},
};

TEST(CryptRequests, ALineOfBracketsIsRefusedWithoutBuildingIt) {
  // The JSON library alone takes gigabytes for a long line of open lists.
  const std::string line = "{\"op\":\"ToHex\",\"args\":" + std::string(8u << 20, '[');
  // No bracket is closed, yet the answer names the depth and not a broken JSON text, so the depth
  // has to be judged before the whole line is parsed.
  EXPECT_EQ(AnswerCryptRequest(line), R"({"error":"malformed request: nested deeper than 16 levels"})");
}

TEST(CryptRequests, AnswersEveryOpInItsShape) {
  for (const auto& e : kAnswers)
    EXPECT_EQ(AnswerCryptRequest(e.request), e.answer) << e.request;
}

TEST(CryptRequests, ToHexAnswerCarriesTheZeroCharacters) {
  const std::string answer = AnswerCryptRequest(R"({"op":"ToHex","args":["01ab"]})");
  std::string expected = R"({"result":"01ab)";
  // ToHex fills a frame of 256 characters; two bytes take 4 digits, which leaves 252 zero
  // characters. JSON allows no raw control character in a string, so each one is escaped.
  for (int i = 0; i < 252; ++i)
    expected += "\\u0000";
  EXPECT_EQ(answer, expected + "\"}");
}

TEST(CryptRequests, RandomKeyIsEightBytesOfHex) {
  // The request has no "args" at all, which counts as an empty list; an "args" of another type is
  // an error.
  const std::string answer = AnswerCryptRequest(R"({"op":"RandomKey"})");
  // Eight bytes make 16 digits, which stand between the 11 characters that open the answer and the
  // two that close it.
  ASSERT_EQ(answer.size(), std::string(R"({"result":""})").size() + 16) << answer;
  // The search starts behind those 11 characters, and the first one that is no lower-case hex
  // digit must be the closing quote.
  EXPECT_EQ(answer.find_first_not_of("0123456789abcdef", 11), answer.size() - 2) << answer;
}

TEST(CryptRequests, StreamAnswersEachRequestAndGoesOnAfterErrors) {
  // Six lines give four answers: the empty line and the line of spaces are passed over silently.
  // The carriage return before a line feed does no harm, and the last line counts without a line
  // feed.
  std::istringstream in(
      "{\"op\":\"Base64Encode\",\"args\":[\"66\"]}\r\n"
      "\n"
      "   \n"
      "{\"op\":\"Nope\"}\n"
      "{\"op\"\n"
      "{\"op\":\"Base64Decode\",\"args\":[\"Zg==\"]}");  // no line feed at the end
  std::ostringstream out;
  // Bad requests leave the return value at 0; they are reported in the output.
  EXPECT_EQ(RunCryptRequests(in, out), 0);
  EXPECT_EQ(out.str(),
            "{\"result\":\"Zg==\"}\n"
            "{\"error\":\"unknown op: Nope\"}\n"
            "{\"error\":\"malformed request: not a JSON text\"}\n"
            "{\"result\":\"66\"}\n");
}

TEST(CryptRequests, OverlongLineIsRefusedAndSkipped) {
  // The first line has 133 bytes and the second 35, so the limit of 64 falls between them. The
  // long line must be consumed up to its line feed, or its tail would be taken for another request
  // and answered too.
  std::istringstream in("{\"op\":\"Base64Encode\",\"args\":[\"" + std::string(100, '0') +
                        "\"]}\n{\"op\":\"Base64Encode\",\"args\":[\"00\"]}\n");
  std::ostringstream out;
  EXPECT_EQ(RunCryptRequests(in, out, 64), 0);
  EXPECT_EQ(out.str(),
            "{\"error\":\"malformed request: line longer than 64 bytes\"}\n"
            "{\"result\":\"AA==\"}\n");
}

// Input without a line is no error, and not even an empty line is written.
TEST(CryptRequests, EmptyInputGivesNoAnswer) {
  std::istringstream in("");
  std::ostringstream out;
  EXPECT_EQ(RunCryptRequests(in, out), 0);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace net
