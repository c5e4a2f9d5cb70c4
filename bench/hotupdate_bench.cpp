// Bringing 1000 archives of mixed sizes up to date from a local nginx: the client's bundle download
// (HotUpdateTool: the platform step, the version list, every archive checked against its SHA-256, saved
// atomically, the local list kept true) against libcurl's multi interface fetching the same files into a
// folder with the same number of transfers in flight. Both start from an empty folder each pass.
//
// The baseline writes the files as any download tool does, into the page cache, and neither checks nor
// syncs anything: on a disk the client's durability (every archive synced before the list names it)
// costs it time the baseline never spends. A second baseline shows that share: the same transfers, each
// file then made durable the way the client does it at best (one group commit at the very end, with no
// list to keep and no check of the bytes), printed as a ratio without a goal.

#include <curl/curl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "devserver/content_server.h"
#include "engine/engine.h"
#include "engine/file_io.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/register.h"
#include "engine/text_asset.h"
#include "engine/web_request.h"
#include "framework/msg_center.h"
#include "framework/register.h"
#include "framework/session.h"
#include "hotupdate/hot_update_tool.h"
#include "hotupdate/register.h"
#include "hotupdate/version_lists.h"
#include "lua/lua_interface.h"
#include "lua/register.h"
#include "support/ratio.h"

namespace {

namespace fs = std::filesystem;

constexpr int kArchives = 1000;
constexpr int kParallel = 4;

struct Served {
  fs::path folder;
  std::vector<std::string> names;  // every file a full update fetches, platform files and list included
  devserver::ContentServer server;
  std::string error;

  Served() {
    std::string pattern = (fs::temp_directory_path() / "client-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      error = "no temporary folder";
      return;
    }
    folder = pattern;
    const fs::path root = folder / "served";
    fs::create_directories(root / "games");
    std::mt19937 random(11);
    // Mostly small archives with a few large ones, as a game's content is: 1 KiB to 256 KiB.
    const std::size_t sizes[] = {1 << 10, 4 << 10, 4 << 10, 16 << 10, 16 << 10, 64 << 10, 256 << 10};
    std::string list;
    for (int i = 0; i < kArchives; ++i) {
      std::string bytes(sizes[i % std::size(sizes)], '\0');
      for (auto& c : bytes)
        c = static_cast<char>(random());
      const std::string name = "games/a" + std::to_string(i) + ".ab";
      std::ofstream(root / name, std::ios::binary) << bytes;
      list += name + "#" +
              hotupdate::Sha256Hex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}) +
              "\n";
      names.push_back(name);
    }
    std::ofstream(root / "Versions.txt", std::ios::binary) << list;
    std::ofstream(root / "Android", std::ios::binary) << "platform manifest";
    std::ofstream(root / "Android.manifest", std::ios::binary) << "manifest text";
    names.insert(names.begin(), {"Android", "Android.manifest", "Versions.txt"});
    if (!server.Start(root, "Android")) error = server.Error();
  }
  ~Served() {
    server.Stop();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  std::string Url(const std::string& name) const { return server.Url() + "/AssetBundles/Android/" + name; }

  // Moves a pass's output out of the way instead of deleting it: every file made soon after many were
  // deleted costs the file system a search past the deleted ones (where it keeps no journal, for a
  // minute or more), which would time the deletions of the passes before rather than the download.
  // Everything retired goes with the folder at the end. The bytes a pass left unwritten are put on
  // disk here too, outside the timing: otherwise the next pass pays for them (the client's sync of its
  // archives would write the baseline's files as well).
  void Retire(const fs::path& out) {
    std::error_code ec;
    if (fs::exists(out, ec)) {
      fs::create_directories(folder / "retired", ec);
      fs::rename(out, folder / "retired" / std::to_string(retired++), ec);
      if (ec) fs::remove_all(out, ec);
    }
    ::sync();
  }
  int retired = 0;
};

Served& Files() {
  static Served served;
  return served;
}

void BM_HotUpdateTool(benchmark::State& state) {
  Served& served = Files();
  if (!served.error.empty()) return state.SkipWithError(served.error.c_str());
  engine::log::SetMinimumLevel(engine::LogLevel::Warning);
  engine::RegisterComponents();
  framework::RegisterComponents();
  lua::RegisterComponents();
  hotupdate::RegisterComponents();
  for (auto _ : state) {
    state.PauseTiming();
    served.Retire(served.folder / "client");
    state.ResumeTiming();
    engine::Engine engine;
    engine.Application().SetPersistentDataPath((served.folder / "client").string());
    framework::GameUrl url;
    url.CdnUrl = served.server.Url();
    framework::Session::Instance().SetCurGameUrl(url);
    engine::GameObject::Create("Bus")->AddComponent<framework::MsgCenter>();
    engine::GameObject* main = engine::GameObject::Create("Main");
    main->SetActive(false);
    auto* tool = main->AddComponent<hotupdate::HotUpdateTool>();
    main->AddComponent<lua::LuaInterface>()->luaScript = engine::TextAsset::Create("main.lua.txt", "");
    main->SetActive(true);
    engine.Step();
    tool->SetParallelDownloads(kParallel);
    tool->DownLoadPlatformAsset("p");
    tool->DownLoadAssetBundle({}, {}, 15003, "b");
    // Frames as fast as the transfers allow: a frame waits for curl at most 1 ms.
    for (int frame = 0; frame < 10'000'000 && tool->IsDownLoadAsset(); ++frame) {
      engine::WebRequestService::Instance().Wait(1);
      engine.Step();
    }
    if (!fs::exists(served.folder / "client/AssetBundles/Android/games/a999.ab"))
      return state.SkipWithError("the update did not complete");
  }
}

// Fetches every served file with kParallel transfers in flight, a finished one replaced at once:
// `begin(index, easy)` says where the body of file `index` goes, `end(index)` takes it once it is whole.
template <typename Begin, typename End>
void FetchAllWithCurl(const Served& served, Begin begin, End end) {
  CURLM* multi = curl_multi_init();
  std::deque<std::size_t> queue;
  for (std::size_t i = 0; i < served.names.size(); ++i)
    queue.push_back(i);
  int running = 0;
  auto start = [&](std::size_t index) {
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, served.Url(served.names[index]).c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<void*>(index));
    begin(index, easy);
    curl_multi_add_handle(multi, easy);
  };
  for (int i = 0; i < kParallel && !queue.empty(); ++i) {
    start(queue.front());
    queue.pop_front();
  }
  do {
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      void* index = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &index);
      end(reinterpret_cast<std::size_t>(index));
      curl_multi_remove_handle(multi, message->easy_handle);
      curl_easy_cleanup(message->easy_handle);
      if (!queue.empty()) {
        start(queue.front());
        queue.pop_front();
        ++running;
      }
    }
    if (running > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  } while (running > 0 || !queue.empty());
  curl_multi_cleanup(multi);
}

// An empty folder `name` beside the served files, made outside the timing.
fs::path FreshFolder(benchmark::State& state, Served& served, const std::string& name) {
  state.PauseTiming();
  const fs::path out = served.folder / name;
  served.Retire(out);
  fs::create_directories(out / "games");
  state.ResumeTiming();
  return out;
}

std::size_t WriteToFile(char* data, std::size_t size, std::size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

void BM_CurlMulti(benchmark::State& state) {
  Served& served = Files();
  if (!served.error.empty()) return state.SkipWithError(served.error.c_str());
  std::vector<std::FILE*> files(served.names.size());
  for (auto _ : state) {
    const fs::path out = FreshFolder(state, served, "curl");
    FetchAllWithCurl(
        served,
        [&](std::size_t index, CURL* easy) {
          files[index] = std::fopen((out / served.names[index]).c_str(), "wb");
          curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteToFile);
          curl_easy_setopt(easy, CURLOPT_WRITEDATA, files[index]);
        },
        [&](std::size_t index) { std::fclose(files[index]); });
  }
}

std::size_t AppendToBuffer(char* data, std::size_t size, std::size_t count, void* buffer) {
  static_cast<std::string*>(buffer)->append(data, size * count);
  return size * count;
}

void BM_CurlMultiDurable(benchmark::State& state) {
  Served& served = Files();
  if (!served.error.empty()) return state.SkipWithError(served.error.c_str());
  std::vector<std::string> bodies(served.names.size());
  for (auto _ : state) {
    const fs::path out = FreshFolder(state, served, "curl-durable");
    engine::StagedFiles staged;
    std::string error;
    FetchAllWithCurl(
        served,
        [&](std::size_t index, CURL* easy) {
          curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendToBuffer);
          curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bodies[index]);
        },
        [&](std::size_t index) {
          if (error.empty()) staged.Stage(out / served.names[index], bodies[index], error);
          std::string().swap(bodies[index]);
        });
    if (error.empty()) staged.Commit(error);
    if (!error.empty()) return state.SkipWithError(error.c_str());
  }
}

BENCHMARK(BM_HotUpdateTool)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_CurlMulti)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_CurlMultiDurable)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  std::vector<bench::Ratio> ratios = {
      bench::Ratio::Speed("hot update speed / libcurl multi's, 1000 archives, 4 in flight",
                          "BM_HotUpdateTool", "BM_CurlMulti", bench::Goal::AtLeast(0.8)),
      bench::Ratio::Speed("hot update speed / libcurl multi's made durable (one group commit)",
                          "BM_HotUpdateTool", "BM_CurlMultiDurable")};
  return bench::RunWithRatios(argc, argv, bench::Clock::kReal, ratios);
}
