// The node graph converter on large canvases, against reading the same canvas with pugixml alone (the
// least any converter must do) in the same run:
//   - a chain of 100,000 nodes (each node's output connected to the next node's input), and the same
//     converter on a chain of 10,000: the walk is linear, so ten times the nodes cost about ten times
//     the time (goal: at most 15x);
//   - 400 nodes with 80,000 connections (each node's output reaches the next 200 nodes), whose entries
//     are made once each however many connections reach them.
// Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <string>

#include "bench/support/ratio.h"
#include "engine/log.h"
#include "gameplay/nodegraph/xml_parse.h"

namespace {

namespace fs = std::filesystem;

// A canvas of `nodes` nodes in one phase, node i with input port 2i+1 and output port 2i+2, its output
// connected to the inputs of the next `fanOut` nodes (around the end back to the start), rooted at node 0.
std::string Canvas(int nodes, int fanOut, bool wrap) {
  std::string xml = "<NodeCanvas><Phases><Phase><Nodes>";
  for (int i = 0; i < nodes; ++i)
    xml += "<Node ID=\"" + std::to_string(i) + "\" name=\"n\"><Port ID=\"" + std::to_string(2 * i + 1) +
           "\" name=\"input\"/><Port ID=\"" + std::to_string(2 * i + 2) + "\" name=\"output\"/></Node>";
  xml += "</Nodes></Phase></Phases><Connections>";
  for (int i = 0; i < nodes; ++i)
    for (int k = 1; k <= fanOut; ++k) {
      if (!wrap && i + k >= nodes) break;
      const int child = (i + k) % nodes;
      xml += "<Connection port1ID=\"" + std::to_string(2 * i + 2) + "\" port2ID=\"" +
             std::to_string(2 * child + 1) + "\"/>";
    }
  return xml + "</Connections><Roots><Root RootID=\"0\"/></Roots></NodeCanvas>";
}

struct Files {
  fs::path folder = fs::temp_directory_path() / ("nodegraph-bench-" + std::to_string(::getpid()));
  std::string chain100k, chain10k, dense;
  std::string chain100kText, denseText;

  Files() {
    engine::log::EnableConsole(false);
    fs::create_directories(folder);
    chain100kText = Canvas(100000, 1, false);
    denseText = Canvas(400, 200, true);
    chain100k = Write("chain100k.xml", chain100kText);
    chain10k = Write("chain10k.xml", Canvas(10000, 1, false));
    dense = Write("dense.xml", denseText);
  }
  ~Files() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(folder / name, std::ios::binary) << text;
    return (folder / name).string();
  }
  static Files& Get() {
    static Files files;
    return files;
  }
};

void Convert(benchmark::State& state, const std::string& canvas) {
  gameplay::nodegraph::XmlParse parse(Files::Get().folder / "out");
  for (auto _ : state)
    benchmark::DoNotOptimize(parse.ParseXmlConf(canvas));
}

void Read(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    pugi::xml_document document;
    benchmark::DoNotOptimize(document.load_buffer(text.data(), text.size()));
  }
}

void BM_ConvertChainOf100000(benchmark::State& state) {
  Convert(state, Files::Get().chain100k);
}
void BM_ConvertChainOf10000(benchmark::State& state) {
  Convert(state, Files::Get().chain10k);
}
void BM_ReadChainOf100000(benchmark::State& state) {
  Read(state, Files::Get().chain100kText);
}
void BM_ConvertDense(benchmark::State& state) {
  Convert(state, Files::Get().dense);
}
void BM_ReadDense(benchmark::State& state) {
  Read(state, Files::Get().denseText);
}

BENCHMARK(BM_ConvertChainOf100000);
BENCHMARK(BM_ConvertChainOf10000);
BENCHMARK(BM_ReadChainOf100000);
BENCHMARK(BM_ConvertDense);
BENCHMARK(BM_ReadDense);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv, bench::Clock::kCpu,
      {
          bench::Ratio::Time("convert a chain of 100,000 nodes / of 10,000 (linear: 10x)",
                             "BM_ConvertChainOf100000", "BM_ConvertChainOf10000", bench::Goal::AtMost(15)),
          bench::Ratio::Time("convert a chain of 100,000 nodes / read it with pugixml",
                             "BM_ConvertChainOf100000", "BM_ReadChainOf100000"),
          bench::Ratio::Time("convert 400 nodes, 80,000 connections / read them with pugixml",
                             "BM_ConvertDense", "BM_ReadDense"),
      });
}
