// The `crypt` command of the real program: requests in on standard input, one answer line each out.
#include <gtest/gtest.h>

#include "support/program.h"

namespace {

// Sends six requests in one run and expects six answers in the same order. The unknown op gets an
// error line, the requests after it are still answered, and the exit code stays 0.
TEST(CryptCommand, AnswersEachLineAndGoesOnAfterAnError) {
  const testsupport::ProgramResult result = testsupport::RunProgram(
      CLIENT_PROGRAM, {"crypt"},
      {.input = "{\"op\":\"Base64Encode\",\"args\":[\"666f6f626172\"]}\n"
                "{\"op\":\"NoSuchOp\",\"args\":[]}\n"
                "{\"op\":\"Base64Decode\",\"args\":[\"QUJ\"]}\n"
                "{\"op\":\"DhExchange\",\"args\":[\"0200000000000000\"]}\n"
                "{\"op\":\"DhSecret\",\"args\":[\"1900000000000000\",\"0300000000000000\"]}\n"
                "{\"op\":\"powmodp\",\"args\":[\"5\",\"6\"]}\n"});
  EXPECT_EQ(result.code, 0) << result.err;
  // The Dh values are eight bytes in hex, lowest byte first: 2 gives 5^2 = 25, or 0x19, and 25^3 =
  // 15625 is 0x3d09, written 093d.
  EXPECT_EQ(result.out,
            "{\"result\":\"Zm9vYmFy\"}\n"
            "{\"error\":\"unknown op: NoSuchOp\"}\n"
            "{\"result\":\"6572726f72\"}\n"
            "{\"result\":\"1900000000000000\"}\n"
            "{\"result\":\"093d000000000000\"}\n"  // 5^6 = 15625
            "{\"result\":\"15625\"}\n");
}

}  // namespace
