#pragma once
// The two node shapes of the node graph converter: `SlotsNode` is a node as the canvas file holds it
// (its ports and variables), `JsonNode` is a node as the per-phase configuration file lists it (its
// children and variables). Both keep their tables in insertion order because the output is written in
// that order and the scripts read it back as written.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace gameplay::nodegraph {

// Any reason a canvas cannot be converted. The message is what the author sees.
class NodeGraphError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Key text → value text, in the order the canvas gave them; a key occurs once.
class VariableTable {
 public:
  // False when the key is already there (the table is left unchanged).
  bool Add(std::string key, std::string value);
  const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
  std::unordered_set<std::string> keys_;
};

struct SlotsNode {
  int32_t _id = 0;
  std::string _name;
  std::vector<int32_t> _input_id;
  int32_t _output_id = 0;    // 0 when the node has no output port
  bool _has_output = false;  // tells a real output port 0 from none
  // Shared with the node's JsonNode: one table per canvas node.
  std::shared_ptr<VariableTable> _variables = std::make_shared<VariableTable>();

  int32_t id() const { return _id; }
  const std::string& name() const { return _name; }
  const std::vector<int32_t>& input_id() const { return _input_id; }
  int32_t output_id() const { return _output_id; }
  const VariableTable& Variables() const { return *_variables; }
  bool HasInput(int32_t portId) const;
};

struct JsonNode {
  int32_t id = 0;
  std::string name;
  // Child node ID → child name, in the order the connections reached them; a child occurs once.
  std::vector<std::pair<int32_t, std::string>> childeNodes;
  std::shared_ptr<const VariableTable> variable;

  // The node's name in the output: decimal ID, "&", name.
  std::string Label() const;
};

// Label of any node: decimal ID, "&", name.
std::string NodeLabel(int32_t id, const std::string& name);

}  // namespace gameplay::nodegraph
