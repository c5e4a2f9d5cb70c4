#pragma once
// The node graph converter: reads a canvas saved by the node editor (XML) and writes the one JSON file
// the Lua scripts load as configuration: per phase, the start node and every node reachable from it,
// level by level, with its children and variables (docs/nodegraph.md shows both files).
//
// Contract:
// - Every failure (missing or oversized file, bad XML, a required integer that does not parse, a port,
//   node, variable key or child entered twice) throws NodeGraphError and writes nothing; the output
//   file is replaced, atomically, only by a conversion that succeeded.
// - The walk lists each node once and does not expand a node again once it is listed, so a graph with a
//   cycle converts (each node of the cycle listed once) instead of running forever. It is linear in the
//   nodes and connections of a phase: each node's entry is made once, however many connections reach it.
// - The output name is the canvas file's last "/" segment up to its first ".", so it never leaves the
//   output folder.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gameplay/nodegraph/graph_nodes.h"

namespace pugi {
class xml_node;
struct xml_node_struct;
}  // namespace pugi

namespace gameplay::nodegraph {

// Largest canvas file read; a bigger one is refused before parsing.
inline constexpr std::uintmax_t kMaxCanvasBytes = 16u * 1024u * 1024u;

// The converter's output folder below a data folder: HotResource/LuaScript/config/nodes.
std::filesystem::path NodesFolder(const std::filesystem::path& dataFolder);

// The output folder under the running engine's persistent data folder (relative to the working
// folder when there is no engine or it has no data folder).
std::filesystem::path DefaultNodesFolder();

// The output file's stem for a canvas path: after the last "/", before the first ".".
std::string OutputNameOf(std::string_view canvasPath);

// One phase's table: its nodes in document order, each ID once.
using PhaseNodes = std::vector<SlotsNode>;

class XmlParse {
 public:
  XmlParse();  // writes into DefaultNodesFolder()
  explicit XmlParse(std::filesystem::path outputFolder);

  // Converts the canvas at `path` and returns the file written. Throws NodeGraphError.
  std::filesystem::path ParseXmlConf(const std::string& path);

  // The attribute as a 32-bit integer; when it does not parse: NodeGraphError "Invalid Int NAME for
  // element ELEMENT!" if throwIfInvalid, else 0.
  static int32_t GetIntegerAttribute(const pugi::xml_node& element, const char* attribute,
                                     bool throwIfInvalid);

  // One phase's nodes by ID, so that a walk looks each up in constant time (a phase of 100,000 nodes
  // would otherwise cost a scan of the table per child).
  struct PhaseIndex {
    explicit PhaseIndex(const PhaseNodes& table);
    std::unordered_map<int32_t, const SlotsNode*> byId;
    // The input ports of the phase's nodes. A port belongs to one node of the whole canvas, so a port
    // found here is an input of the node of this phase that _input_dir names.
    std::unordered_set<int32_t> inputs;
  };

  // The phase's start node: its first node, in table order, that the canvas names as a root.
  const SlotsNode* GetRootNode(const PhaseNodes& table) const;
  static const SlotsNode* GetNode(const PhaseIndex& phase, int32_t nodeID);
  // The node with its children in this phase, in connection order; NodeGraphError for a child reached
  // twice.
  JsonNode GenJsonNode(const PhaseIndex& phase, const SlotsNode& slotsNode) const;
  // The whole output text; ParseXmlConf writes it.
  std::string GenJsonFile() const;

  const std::vector<PhaseNodes>& SlotsNodes() const { return _slots_nodes; }
  int32_t PhaseCount() const { return _phase_count; }
  const std::string& FileName() const { return _fileName; }

 private:
  void ReadCanvas(const pugi::xml_node& canvas);
  SlotsNode ReadNode(const pugi::xml_node& node, const pugi::xml_node& canvas);
  void ReadVariables(const pugi::xml_node& variable, const pugi::xml_node& canvas, SlotsNode& slots);
  // The phase's node list: start node first, then level by level in child order, each node once.
  std::vector<JsonNode> WalkPhase(const PhaseNodes& table) const;

  std::vector<PhaseNodes> _slots_nodes;
  std::map<int32_t, int32_t> _input_dir;                    // input port → node
  std::map<int32_t, int32_t> _oput_dir;                     // output port → node
  std::map<int32_t, std::vector<int32_t>> _connection_dir;  // output port → connected ports
  std::vector<int32_t> _root_id_list;
  std::unordered_set<int32_t> _root_ids;  // the same, for lookups
  // Objects by refID, in document order; made when the first node variable needs it.
  std::optional<std::unordered_map<int32_t, std::vector<pugi::xml_node_struct*>>> _objects_by_ref;
  int32_t _phase_count = 0;
  std::string _fileName;
  std::filesystem::path outputFolder_;
};

// The output text of already walked phases, in phase order; an empty list is a phase left out, but
// still counts in the numbering.
std::string PhaseListsText(const std::vector<std::vector<JsonNode>>& phases);

}  // namespace gameplay::nodegraph
