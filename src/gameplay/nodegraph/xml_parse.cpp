/*
 * Turns a canvas XML file into JSON text listing, phase by phase, the nodes reachable from a start
 * node. ReadCanvas fills the port, connection and root tables; GenJsonFile then only reads them,
 * walking each phase from its root and joining the entries into text. Nodes must be read before
 * connections, because a connection is filed under whichever end is a known output port. Faults
 * are thrown as NodeGraphError, and the file is written last, so a failed conversion leaves
 * earlier output as it was.
 */
#include "gameplay/nodegraph/xml_parse.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <pugixml.hpp>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "engine/engine.h"
#include "engine/file_io.h"

namespace gameplay::nodegraph {
namespace {

// Does not return, so code after a failed check can rely on the value checked.
[[noreturn]] void Fail(std::string message) {
  throw NodeGraphError(std::move(message));
}

// The whole canvas file, refused when it is larger than kMaxCanvasBytes so that a wrong path (a disk
// image, a log) cannot take all memory.
std::string ReadCanvasFile(const std::string& path) {
  std::string error;
  std::optional<std::string> bytes = engine::ReadFileBounded(path, kMaxCanvasBytes, error);
  if (!bytes) Fail("Cannot read canvas file " + path + ": " + error + "!");
  return std::move(*bytes);
}

// The editor writes some texts as mixed content; the value is all of the element's text, in order.
std::string InnerText(const pugi::xml_node& element) {
  std::string text;
  // Visits the descendants in document order without recursion, so deep nesting costs no call
  // stack. An element holding a, then a child with b, then c gives "abc"; an empty element gives
  // an empty text.
  for (pugi::xml_node node = element.first_child(); node;) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) text += node.value();
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    // Climbs until a node has a next sibling. Stopping at the element itself keeps the walk from
    // running on into that element's own siblings.
    while (node != element && !node.next_sibling())
      node = node.parent();
    if (node == element) break;
    node = node.next_sibling();
  }
  return text;
}

std::vector<pugi::xml_node> Select(const pugi::xml_node& from, const char* path) {
  pugi::xpath_node_set found = from.select_nodes(path);
  // An XPath result set has no promised order. Sorting puts it in document order, which phase
  // numbers, child order and variable order all depend on.
  found.sort();
  std::vector<pugi::xml_node> nodes;
  nodes.reserve(found.size());
  for (const pugi::xpath_node& each : found)
    nodes.push_back(each.node());
  return nodes;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Optional blanks around an optional sign and decimal digits, within 32 bits.
std::optional<int32_t> ParseInt32(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  // from_chars accepts a minus but no plus, so a plus is dropped here, and only before a digit:
  // "+5" reads as 5, while "+-5" keeps its plus and is refused.
  if (text.size() > 1 && text.front() == '+' && text[1] >= '0' && text[1] <= '9') text.remove_prefix(1);
  int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text such as "12a", and the error check a number beyond 32 bits
  // such as 3000000000.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// The separator goes only between items, so an empty list gives an empty text and a node without
// children prints empty brackets.
template <typename Items, typename Write>
std::string Joined(const Items& items, std::string_view separator, Write write) {
  std::string text;
  bool first = true;
  for (const auto& item : items) {
    if (!first) text += separator;
    first = false;
    text += write(item);
  }
  return text;
}

// Node 3 named Start, with child 4 named Talk and variable a = 1, gives
// "3&Start":{"childNodes":["4&Talk"],"variables":{"a":"1"}}.
std::string NodeLine(const JsonNode& node) {
  std::string children = Joined(
      node.childeNodes, ",", [](const auto& child) { return Quoted(NodeLabel(child.first, child.second)); });
  std::string variables = Joined(node.variable->Entries(), ",", [](const auto& entry) {
    return Quoted(entry.first) + ":" + Quoted(entry.second);
  });
  return Quoted(node.Label()) + ":{\"childNodes\":[" + children + "],\"variables\":{" + variables + "}}";
}

// The list must not be empty, since its front is read as the start node. PhaseListsText leaves
// empty lists out, and WalkPhase puts the root first.
std::string PhaseBlock(int number, const std::vector<JsonNode>& list) {
  return "\"phase" + std::to_string(number) + "\":{\r\n\"startNode\":" + Quoted(list.front().Label()) +
         ",\r\n" + Joined(list, ",\r\n", NodeLine) + "\r\n}";
}

}  // namespace

std::filesystem::path NodesFolder(const std::filesystem::path& dataFolder) {
  return dataFolder / "HotResource" / "LuaScript" / "config" / "nodes";
}

std::filesystem::path DefaultNodesFolder() {
  std::string dataFolder;
  if (engine::Engine::HasCurrent()) dataFolder = engine::Engine::Current().Application().PersistentDataPath();
  return NodesFolder(dataFolder);
}

std::string OutputNameOf(std::string_view canvasPath) {
  // The folders go first, so a dot in a folder name cannot cut the result short:
  // "a.b/quest.v2.canvas" gives "quest". A name without a dot is kept whole.
  if (auto slash = canvasPath.rfind('/'); slash != std::string_view::npos)
    canvasPath.remove_prefix(slash + 1);
  return std::string(canvasPath.substr(0, canvasPath.find('.')));
}

std::string PhaseListsText(const std::vector<std::vector<JsonNode>>& phases) {
  std::vector<std::string> blocks;
  // The number comes from the position in `phases`, not from the blocks written: if the second of
  // three phases is empty, the output holds phase1 and phase3.
  for (std::size_t i = 0; i < phases.size(); ++i)
    if (!phases[i].empty()) blocks.push_back(PhaseBlock(static_cast<int>(i + 1), phases[i]));
  if (blocks.empty()) return "{\r\n}";
  return "{\r\n" + Joined(blocks, ",\r\n", [](const std::string& block) { return block; }) + "\r\n}";
}

XmlParse::XmlParse() : XmlParse(DefaultNodesFolder()) {}

XmlParse::XmlParse(std::filesystem::path outputFolder) : outputFolder_(std::move(outputFolder)) {}

std::filesystem::path XmlParse::ParseXmlConf(const std::string& path) {
  // A second conversion with the same object starts from nothing, like a fresh one.
  *this = XmlParse(std::move(outputFolder_));
  _fileName = OutputNameOf(path);

  const std::string bytes = ReadCanvasFile(path);
  pugi::xml_document document;
  pugi::xml_parse_result parsed = document.load_buffer(bytes.data(), bytes.size());
  if (!parsed)
    Fail("Cannot parse canvas file " + path + ": " + parsed.description() + " at offset " +
         std::to_string(parsed.offset) + "!");
  // Takes the first NodeCanvas element at any depth of the document.
  pugi::xml_node canvas = document.select_node("//NodeCanvas").node();
  if (!canvas) Fail("No NodeCanvas element in canvas file " + path + "!");
  ReadCanvas(canvas);

  // The whole text is made before the disk is touched, so a fault found during the walk neither
  // creates the folder nor replaces a file.
  const std::string text = GenJsonFile();
  std::error_code error;
  std::filesystem::create_directories(outputFolder_, error);
  const std::filesystem::path output = outputFolder_ / (_fileName + ".json");
  // The folder's error is tested first, so no write is tried when the folder could not be made. A
  // folder that already exists is no error.
  if (error || !engine::WriteFileAtomically(output, text))
    Fail("Cannot write output file " + output.string() + "!");
  return output;
}

int32_t XmlParse::GetIntegerAttribute(const pugi::xml_node& element, const char* attribute,
                                      bool throwIfInvalid) {
  // pugixml gives an empty text for a missing attribute, so missing and malformed attributes are
  // treated alike.
  if (std::optional<int32_t> value = ParseInt32(element.attribute(attribute).value())) return *value;
  if (throwIfInvalid) Fail(std::string("Invalid Int ") + attribute + " for element " + element.name() + "!");
  return 0;
}

void XmlParse::ReadCanvas(const pugi::xml_node& canvas) {
  for (const pugi::xml_node& phase : Select(canvas, "Phases/Phase")) {
    // Counted before the nodes are read, so that the error below names the phase by its number
    // from 1.
    ++_phase_count;
    PhaseNodes table;
    std::unordered_set<int32_t> ids;
    for (const pugi::xml_node& node : Select(phase, "Nodes/Node")) {
      SlotsNode slots = ReadNode(node, canvas);
      // Two nodes under one ID would leave one of them out of the output without a word.
      if (!ids.insert(slots._id).second)
        Fail("Node ID " + std::to_string(slots._id) + " entered twice in phase " +
             std::to_string(_phase_count) + "!");
      table.push_back(std::move(slots));
    }
    _slots_nodes.push_back(std::move(table));
  }
  for (const pugi::xml_node& connection : Select(canvas, "Connections/Connection")) {
    int32_t port1 = GetIntegerAttribute(connection, "port1ID", true);
    int32_t port2 = GetIntegerAttribute(connection, "port2ID", true);
    // A connection may name its ends in either order. If 7 is an output port and 9 an input port,
    // both (7, 9) and (9, 7) file 9 under 7. A connection with no known output port at either end
    // is dropped.
    if (_oput_dir.count(port1))
      _connection_dir[port1].push_back(port2);
    else if (_oput_dir.count(port2))
      _connection_dir[port2].push_back(port1);
  }
  for (const pugi::xml_node& root : Select(canvas, "Roots/Root")) {
    _root_id_list.push_back(GetIntegerAttribute(root, "RootID", true));
    _root_ids.insert(_root_id_list.back());
  }
}

// Besides filling the node, this enters its ports in the canvas-wide port tables, so a port ID
// repeated in another phase fails too. Inputs and outputs have separate tables, so one ID may
// serve once as each.
SlotsNode XmlParse::ReadNode(const pugi::xml_node& node, const pugi::xml_node& canvas) {
  SlotsNode slots;
  slots._id = GetIntegerAttribute(node, "ID", true);
  slots._name = node.attribute("name").value();
  for (const pugi::xml_node& port : node.children("Port")) {
    int32_t portId = GetIntegerAttribute(port, "ID", true);
    std::string_view name = port.attribute("name").value();
    // A substring match, with input tested first: a name holding both words counts as an input. A
    // port with neither word is ignored, though its ID must still parse.
    if (Contains(name, "input")) {
      slots._input_id.push_back(portId);
      if (!_input_dir.emplace(portId, slots._id).second)
        Fail("Input port ID " + std::to_string(portId) + " entered twice!");
    } else if (Contains(name, "output")) {
      slots._output_id = portId;
      slots._has_output = true;
      if (!_oput_dir.emplace(portId, slots._id).second)
        Fail("Output port ID " + std::to_string(portId) + " entered twice!");
    }
  }
  for (const pugi::xml_node& variable : node.children("Variable"))
    if (std::string_view(variable.attribute("name").value()) == "Variables")
      ReadVariables(variable, canvas, slots);
  return slots;
}

// Adds the strings of every object carrying the variable's refID to the node's table. A refID that
// no object carries adds nothing and is no error.
void XmlParse::ReadVariables(const pugi::xml_node& variable, const pugi::xml_node& canvas, SlotsNode& slots) {
  int32_t refId = GetIntegerAttribute(variable, "refID", true);
  // Every object's refID is read (and must parse) the first time a variable needs one, as before the
  // index: the first bad one fails the conversion.
  if (!_objects_by_ref) {
    _objects_by_ref.emplace();
    for (const pugi::xml_node& object : Select(canvas, "Objects/Object"))
      (*_objects_by_ref)[GetIntegerAttribute(object, "refID", true)].push_back(object.internal_object());
  }
  auto objects = _objects_by_ref->find(refId);
  if (objects == _objects_by_ref->end()) return;
  // The handles point into the document held by ParseXmlConf, which stays alive for as long as the
  // canvas is being read.
  for (pugi::xml_node_struct* handle : objects->second) {
    const pugi::xml_node object(handle);
    for (const pugi::xml_node& string : Select(object, "ArrayOfString/string")) {
      std::string text = InnerText(string);
      std::size_t colon = text.find(':');
      if (colon == std::string::npos)
        Fail("Variable string " + text + " of object " + std::to_string(refId) + " has no colon!");
      // "hp:10:max" gives key "hp" and value "10"; "hp:" gives an empty value.
      std::string key = text.substr(0, colon);
      std::string value = text.substr(colon + 1);
      value = value.substr(0, value.find(':'));  // pieces after a second ":" are dropped
      // The key is passed as a copy because the error message still needs it.
      if (!slots._variables->Add(key, std::move(value)))
        Fail("Variable key " + key + " entered twice for node " + std::to_string(slots._id) + "!");
    }
  }
}

// byId keeps pointers into `nodes`, so the index is usable only while that vector is alive and
// unchanged.
XmlParse::PhaseIndex::PhaseIndex(const PhaseNodes& nodes) {
  byId.reserve(nodes.size());
  for (const SlotsNode& node : nodes) {
    byId.emplace(node._id, &node);
    inputs.insert(node._input_id.begin(), node._input_id.end());
  }
}

const SlotsNode* XmlParse::GetRootNode(const PhaseNodes& table) const {
  for (const SlotsNode& node : table)
    if (_root_ids.count(node._id)) return &node;
  // A phase without a root gives null, which WalkPhase turns into an empty list.
  return nullptr;
}

const SlotsNode* XmlParse::GetNode(const PhaseIndex& phase, int32_t nodeID) {
  auto found = phase.byId.find(nodeID);
  return found == phase.byId.end() ? nullptr : found->second;
}

// Follows the node's output port to the ports connected to it, and each of those to the node that
// owns it as an input.
JsonNode XmlParse::GenJsonNode(const PhaseIndex& phase, const SlotsNode& slotsNode) const {
  JsonNode json{slotsNode._id, slotsNode._name, {}, slotsNode._variables};
  // Without an output port a node has no children, even when another node's output port is 0.
  if (!slotsNode._has_output) return json;
  auto connected = _connection_dir.find(slotsNode._output_id);
  if (connected == _connection_dir.end()) return json;
  std::unordered_set<int32_t> children;
  for (int32_t port : connected->second) {
    // An input port belongs to one node of the whole canvas; it is a child only in this phase.
    auto owner = _input_dir.find(port);
    if (owner == _input_dir.end()) continue;
    const SlotsNode* child = GetNode(phase, owner->second);
    // Node IDs are unique only within a phase, so finding the owner's ID here is not enough. If
    // port 9 belongs to node 4 of phase 2 and phase 1 also has a node 4, the lookup in phase 1
    // succeeds, but its inputs do not hold 9.
    if (!child || !phase.inputs.count(port)) continue;
    // Two connections into different input ports of one child count as a repeat as well.
    if (!children.insert(child->_id).second)
      Fail("Child node " + std::to_string(child->_id) + " entered twice for node " +
           std::to_string(slotsNode._id) + "!");
    json.childeNodes.emplace_back(child->_id, child->_name);
  }
  return json;
}

std::vector<JsonNode> XmlParse::WalkPhase(const PhaseNodes& table) const {
  const PhaseIndex phase(table);
  std::vector<JsonNode> list;
  // Each node's entry is made once, the first time the walk reaches it (which is where a fault in it
  // is found), and kept until the node is listed; the stacks hold only the nodes.
  std::unordered_map<int32_t, JsonNode> made;
  auto reach = [&](const SlotsNode& node) {
    if (!made.count(node._id)) made.emplace(node._id, GenJsonNode(phase, node));
    return &node;
  };
  std::vector<const SlotsNode*> current, next;
  std::unordered_set<int32_t> listed;
  if (const SlotsNode* root = GetRootNode(table)) current.push_back(reach(*root));
  // Two stacks: popping `next` onto `current` turns each level back into child order. A node is
  // expanded only when it is first listed; expanding it again could add nothing new to an acyclic
  // graph and would never end on a cyclic one.
  while (!current.empty()) {
    while (!current.empty()) {
      const SlotsNode* node = current.back();
      current.pop_back();
      // A node with several parents can be stacked more than once before it is listed. Later
      // copies must be skipped before the lookup below, as the entry is erased once listed.
      if (!listed.insert(node->_id).second) continue;
      auto entry = made.find(node->_id);
      for (const auto& [childId, childName] : entry->second.childeNodes)
        if (!listed.count(childId))
          if (const SlotsNode* child = GetNode(phase, childId)) next.push_back(reach(*child));
      list.push_back(std::move(entry->second));
      made.erase(entry);
    }
    // If a level pushed A then B, moving them over leaves A on top of `current`, so A is listed
    // before B.
    while (!next.empty()) {
      current.push_back(next.back());
      next.pop_back();
    }
  }
  return list;
}

std::string XmlParse::GenJsonFile() const {
  std::vector<std::vector<JsonNode>> phases;
  phases.reserve(_slots_nodes.size());
  // An empty list is kept in its place, so that later phases keep their numbers.
  for (const PhaseNodes& table : _slots_nodes)
    phases.push_back(WalkPhase(table));
  return PhaseListsText(phases);
}

}  // namespace gameplay::nodegraph
