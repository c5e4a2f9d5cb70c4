// `crypt`: the login cryptography as JSON lines on standard input and output, for people who check a
// login or game server's implementation against the client's (docs/crypt.md).
#include <iostream>

#include "app/command.h"
#include "net/crypt/crypt_requests.h"

namespace app {
namespace {

CommandRunner MakeCrypt(CLI::App& command) {
  command.footer(
      "Each input line is a request {\"op\": NAME, \"args\": [...]}; each answer is one line "
      "{\"result\": VALUE} or {\"error\": TEXT}. Byte texts are lowercase hexadecimal, 64-bit integers "
      "decimal strings.");
  return [] {
    std::ios::sync_with_stdio(false);
    return net::RunCryptRequests(std::cin, std::cout);
  };
}

const CommandRegistration registration{"crypt", "Answer login cryptography requests given as JSON lines",
                                       MakeCrypt};

}  // namespace
}  // namespace app
