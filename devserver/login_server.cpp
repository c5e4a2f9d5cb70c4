/*
 * Runs one coroutine per accepted connection that takes a client through challenge, key exchange
 * and digest check, then records the login in the registry. The steps are strictly ordered,
 * because the digest covers both the challenge and the secret derived from the exchange.
 */
#include "devserver/login_server.h"

#include "net/crypt/crypt.h"

namespace devserver {

using net::Crypt;

LoginServer::LoginServer(std::shared_ptr<LoginRegistry> registry, Options options)
    : registry_(std::move(registry)), options_(std::move(options)) {}

bool LoginServer::Start(std::uint16_t port) {
  return listener_.Start(port, [this](std::shared_ptr<Connection> c) { return Serve(std::move(c)); });
}

asio::awaitable<void> LoginServer::Serve(std::shared_ptr<Connection> connection) {
  const std::string& eol = options_.lineEnd;
  const std::string challenge = Crypt::RandomKey();
  connection->Send(Crypt::Base64Encode(challenge) + eol);
  listener_.Note("challenge sent");

  auto clientPublic = co_await connection->ReadLine(kMaxLine);
  if (!clientPublic) {
    listener_.Note("client closed");
    co_return;
  }
  // Only the value derived from this key is sent; the key itself stays here and is combined with
  // the client's value to give the secret.
  const std::string serverKey = Crypt::RandomKey();
  connection->Send(Crypt::Base64Encode(Crypt::DhExchange(serverKey)) + eol);
  const std::string secret = Crypt::DhSecret(Crypt::Base64Decode(*clientPublic), serverKey);

  auto digest = co_await connection->ReadLine(kMaxLine);
  if (!digest) {
    listener_.Note("client closed");
    co_return;
  }
  // An empty secret is refused whatever the digest says. The digest is checked against the raw
  // challenge, not its Base64 text.
  if (secret.empty() || Crypt::Base64Decode(*digest) != Crypt::Hmac64(challenge, secret)) {
    listener_.Note("digest refused");
    connection->Close();
    co_return;
  }
  // Decided before Issue, so a refused login uses up no subid and leaves no registry entry.
  if (options_.resultCode != "200") {
    connection->Send(options_.resultCode + " " + eol);
    listener_.Note("refused with code " + options_.resultCode);
    co_return;  // closed once the line is out
  }
  const std::string subid = registry_->Issue(secret);
  connection->Send("200 " + Crypt::Base64Encode(subid) + eol);
  listener_.Note("digest accepted, subid " + subid);
  // Returning would close the connection, so the session stays suspended here until it ends.
  co_await connection->WaitClosed();
  listener_.Note("client closed");
}

}  // namespace devserver
