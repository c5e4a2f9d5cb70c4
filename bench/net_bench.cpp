// Game frame reassembly against memcpy of the same chunks, and requests per second through the whole
// client path (script SendRequest, bus, protocol script, TCP client, substitute game server, frame
// reader, queue, network script recvMsg) against bare blocking Asio clients on the same server: one that
// writes each request on its own, and one that writes a whole window of requests at once.
// Prints the ratios at the end; goals: 16 KiB frames at least half of memcpy's speed, the client path at
// least 0.6 times either bare client's request rate.

#include <benchmark/benchmark.h>

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/ratio.h"
#include "devserver/auth_line.h"
#include "devserver/game_server.h"
#include "devserver/login_registry.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/register.h"
#include "engine/text_asset.h"
#include "framework/msg_center.h"
#include "framework/register.h"
#include "framework/session.h"
#include "lua/lua_interface.h"
#include "lua/register.h"
#include "net/crypt/crypt.h"
#include "net/frame.h"
#include "net/net_msg_behaviour.h"
#include "net/net_tool.h"
#include "net/normal_packet.h"
#include "net/protocol_behaviour.h"
#include "net/register.h"
#include "net/tcp.h"
#include "script/lua_env.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// Reassembly

constexpr std::size_t kStreamBytes = 1 << 20;

struct Stream {
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> chunks;  // sizes, as the socket might deliver them
  std::size_t frames = 0;
};

// Frames of `frameSize` bytes (header included) in chunks of 1 to 8192 bytes, the same for every run.
const Stream& StreamOf(std::size_t frameSize) {
  static std::map<std::size_t, Stream> streams;
  Stream& s = streams[frameSize];
  if (!s.bytes.empty()) return s;
  const std::vector<std::uint8_t> body(frameSize - net::FrameHeader::kHeaderSize, 0x5A);
  while (s.bytes.size() + frameSize <= kStreamBytes) {
    auto frame = *net::EncodeFrame(2, 9, 5, 0, body);
    s.bytes.insert(s.bytes.end(), frame.begin(), frame.end());
    ++s.frames;
  }
  std::mt19937 random(42);
  std::uniform_int_distribution<std::size_t> size(
      1, static_cast<std::size_t>(net::TCPCmdPacketSize::RecvMaxSize));
  for (std::size_t at = 0; at < s.bytes.size();) {
    const std::size_t n = std::min(size(random), s.bytes.size() - at);
    s.chunks.push_back(n);
    at += n;
  }
  return s;
}

void BM_Reassembly(benchmark::State& state) {
  const Stream& s = StreamOf(static_cast<std::size_t>(state.range(0)));
  std::size_t frames = 0;
  net::NormalPacket reader(
      [&frames](std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::vector<std::uint8_t>&& body) {
        ++frames;
        benchmark::DoNotOptimize(body.data());
      });
  for (auto _ : state) {
    std::size_t at = 0;
    for (std::size_t n : s.chunks) {
      reader.WriteData(s.bytes.data(), at, n);
      at += n;
    }
  }
  if (frames != s.frames * state.iterations()) state.SkipWithError("frames lost");
  state.SetBytesProcessed(static_cast<std::int64_t>(s.bytes.size()) * state.iterations());
}

// The same chunks copied into a receive-sized buffer: the least any reader must do.
void BM_Memcpy(benchmark::State& state) {
  const Stream& s = StreamOf(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint8_t> target(net::kMaxPacketSize);
  for (auto _ : state) {
    std::size_t at = 0, to = 0;
    for (std::size_t n : s.chunks) {
      if (to + n > target.size()) to = 0;
      std::memcpy(target.data() + to, s.bytes.data() + at, n);
      benchmark::DoNotOptimize(target.data());
      at += n;
      to += n;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(s.bytes.size()) * state.iterations());
}

BENCHMARK(BM_Reassembly)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_Memcpy)->Arg(64)->Arg(1024)->Arg(16384);

// ---------------------------------------------------------------------------------------------------
// Requests per second over loopback

constexpr int kWindow = 32;        // requests in flight per round
constexpr int kPayloadBytes = 64;  // request body

// One game server for both clients.
struct Server {
  std::shared_ptr<devserver::LoginRegistry> registry = std::make_shared<devserver::LoginRegistry>();
  devserver::GameServer game{registry, devserver::GameServer::Options{.logRequests = false}};
  Server() { game.Start(); }
  static Server& Instance() {
    static Server server;
    return server;
  }
};

const char* kMainScript = R"(
replies = 0
payload = string.rep('p', )"
                          "64"
                          R"()
function awake()
  Network.On(9, 5, function(msgType, content) replies = replies + 1 end)
  NetTool.ConnectToGameServer()
end
function sendBatch(n)
  for i = 1, n do NetTool.SendRequest('Echo', 'Ping', payload) end
end
function gameEvent(id, object, text)
  if id == 15005 then NetTool.DoAuth('bench', 'p') end
  if id == 15007 then NetTool.SetGameAuthSuccess(true) authed = true end
end
)";

std::string ReadScript(const char* name) {
  std::FILE* f =
      std::fopen((std::string(CLIENT_SOURCE_DIR) + "/content/demo/scripts/net/" + name).c_str(), "rb");
  std::string text;
  if (!f) return text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
    text.append(buffer, n);
  std::fclose(f);
  return text;
}

// The whole client, logged in to the server: the bus, the network components and the demo scripts.
class Client {
 public:
  Client() {
    engine::log::EnableConsole(false);
    engine::RegisterComponents();
    framework::RegisterComponents();
    lua::RegisterComponents();
    net::RegisterComponents();
    engine_ = std::make_unique<engine::Engine>();
    engine::GameObject::Create("Bus")->AddComponent<framework::MsgCenter>();
    // The game server accepts a login granted by the shared registry; this one never saw the login
    // server, so it is granted here.
    auto& session = framework::Session::Instance();
    const std::string secret = net::Crypt::RandomKey();
    session.SetSecret(secret);
    session.SetSubid(Server::Instance().registry->Issue(secret));
    framework::GameUrl url;
    url.GamePort = std::to_string(Server::Instance().game.Port());
    session.SetCurGameUrl(url);
    session.SetGameHost("127.0.0.1");

    engine::GameObject* net = engine::GameObject::Create("Net");
    net->SetActive(false);
    net->AddComponent<net::Tcp>();
    net->AddComponent<net::ProtocolBehaviour>()->luaScript =
        engine::TextAsset::Create("Protocol.lua.txt", ReadScript("Protocol.lua.txt"));
    net->AddComponent<net::NetMsgBehaviour>()->luaScript =
        engine::TextAsset::Create("NetworkMsg.lua.txt", ReadScript("NetworkMsg.lua.txt"));
    net->SetActive(true);
    engine::GameObject* main = engine::GameObject::Create("Main");
    main->SetActive(false);
    main->AddComponent<net::NetTool>()->selfObj = main;
    host_ = main->AddComponent<lua::LuaInterface>();
    host_->luaScript = engine::TextAsset::Create("Main.lua.txt", kMainScript);
    main->SetActive(true);
    for (int i = 0; i < 100000 && !Globals().Get<std::optional<bool>>("authed"); ++i)
      Step();
    ready_ = Globals().Get<std::optional<bool>>("authed").value_or(false);
    sendBatch_ = Globals().Get<script::Function<void(int)>>("sendBatch");
  }

  bool Ready() const { return ready_; }
  // One window of requests, made inside a frame as scripts make them (here by a posted action, at the
  // start of the next one), stepping frames until every reply reached the script.
  bool Round() {
    const auto before = Globals().Get<std::int64_t>("replies");
    engine_->Post([this] { sendBatch_(kWindow); });
    for (int i = 0; i < 1000000; ++i) {
      Step();
      if (Globals().Get<std::int64_t>("replies") >= before + kWindow) return true;
    }
    return false;
  }

 private:
  // The main script's own variables live in its environment table.
  const script::Table& Globals() const { return host_->scriptEnv; }
  void Step() {
    engine_->Step();
    std::this_thread::yield();
  }

  std::unique_ptr<engine::Engine> engine_;
  lua::LuaInterface* host_ = nullptr;
  script::Function<void(int)> sendBatch_;
  bool ready_ = false;
};

void BM_ClientPath(benchmark::State& state) {
  static Client client;
  if (!client.Ready()) {
    state.SkipWithError("client did not log in");
    return;
  }
  for (auto _ : state) {
    if (!client.Round()) {
      state.SkipWithError("replies lost");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kWindow);
}

// A blocking socket that authenticates by hand and then writes and reads frames itself: a write per
// request, or the whole window of requests in one write (and its replies in one read).
class BareClient {
 public:
  enum class Writes { kPerRequest, kOnePerWindow };

  explicit BareClient(Writes writes) : socket_(io_), writes_(writes) {
    try {
      socket_.connect({asio::ip::address_v4::loopback(), Server::Instance().game.Port()});
      socket_.set_option(asio::ip::tcp::no_delay(true));
      const std::string secret = net::Crypt::RandomKey();
      const std::string subid = Server::Instance().registry->Issue(secret);
      const std::string auth = "DOAuth\n" + devserver::SignAuthLine("bare", "TapTap", subid, 1, secret, "p");
      asio::write(socket_, asio::buffer(auth));
      std::uint8_t length[2];
      asio::read(socket_, asio::buffer(length));
      std::vector<char> reply((length[0] << 8) | length[1]);
      asio::read(socket_, asio::buffer(reply));
      request_ = *net::EncodeFrame(1, 9, 5, 0, std::vector<std::uint8_t>(kPayloadBytes, 'p'));
      for (int i = 0; i < kWindow; ++i)
        window_.insert(window_.end(), request_.begin(), request_.end());
      replyBuffer_.resize(net::FrameHeader::kHeaderSize + kPayloadBytes);
      windowReplies_.resize(replyBuffer_.size() * kWindow);
      ready_ = true;
    } catch (const std::exception&) {
    }
  }
  bool Ready() const { return ready_; }
  void Round() {
    if (writes_ == Writes::kOnePerWindow) {
      asio::write(socket_, asio::buffer(window_));
      asio::read(socket_, asio::buffer(windowReplies_));
      return;
    }
    for (int i = 0; i < kWindow; ++i)
      asio::write(socket_, asio::buffer(request_));
    for (int i = 0; i < kWindow; ++i)
      asio::read(socket_, asio::buffer(replyBuffer_));
  }

 private:
  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  Writes writes_;
  std::vector<std::uint8_t> request_;
  std::vector<std::uint8_t> window_;  // kWindow requests back to back
  std::vector<std::uint8_t> replyBuffer_;
  std::vector<std::uint8_t> windowReplies_;
  bool ready_ = false;
};

void RunBare(benchmark::State& state, BareClient& client) {
  if (!client.Ready()) {
    state.SkipWithError("bare client did not authenticate");
    return;
  }
  for (auto _ : state)
    client.Round();
  state.SetItemsProcessed(state.iterations() * kWindow);
}

void BM_BareEcho(benchmark::State& state) {
  static BareClient client(BareClient::Writes::kPerRequest);
  RunBare(state, client);
}

void BM_BareEchoOneWrite(benchmark::State& state) {
  static BareClient client(BareClient::Writes::kOnePerWindow);
  RunBare(state, client);
}

BENCHMARK(BM_ClientPath)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_BareEcho)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_BareEchoOneWrite)->UseRealTime()->MinTime(0.3);

}  // namespace

int main(int argc, char** argv) {
  std::vector<bench::Ratio> ratios;
  for (const std::string size : {"64", "1024", "16384"}) {
    ratios.push_back(bench::Ratio::Speed("reassembly speed / memcpy's, " + size + " B frames",
                                         "BM_Reassembly/" + size, "BM_Memcpy/" + size,
                                         size == "16384" ? bench::Goal::AtLeast(0.5) : bench::Goal{}));
  }
  auto rates = [](double clientSeconds, double bareSeconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f vs %.0f", kWindow / clientSeconds, kWindow / bareSeconds);
    return std::string(text);
  };
  bench::Ratio perRequest = bench::Ratio::Speed("client path requests/s / bare Asio client's",
                                                "BM_ClientPath", "BM_BareEcho", bench::Goal::AtLeast(0.6));
  perRequest.note = rates;
  ratios.push_back(std::move(perRequest));
  bench::Ratio oneWrite =
      bench::Ratio::Speed("client path requests/s / bare client writing the window at once", "BM_ClientPath",
                          "BM_BareEchoOneWrite", bench::Goal::AtLeast(0.6));
  oneWrite.note = rates;
  ratios.push_back(std::move(oneWrite));
  return bench::RunWithRatios(argc, argv, bench::Clock::kReal, ratios);
}
