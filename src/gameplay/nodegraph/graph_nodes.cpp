/*
 * An insertion-ordered table that refuses repeated keys, a port lookup, and the one label format
 * shared by listed nodes and their child references.
 */
#include "gameplay/nodegraph/graph_nodes.h"

#include <algorithm>

namespace gameplay::nodegraph {

bool VariableTable::Add(std::string key, std::string value) {
  // The set takes a copy, so the key can still be moved below.
  if (!keys_.insert(key).second) return false;
  entries_.emplace_back(std::move(key), std::move(value));
  return true;
}

bool SlotsNode::HasInput(int32_t portId) const {
  return std::find(_input_id.begin(), _input_id.end(), portId) != _input_id.end();
}

std::string NodeLabel(int32_t id, const std::string& name) {
  return std::to_string(id) + "&" + name;
}

std::string JsonNode::Label() const {
  return NodeLabel(id, name);
}

}  // namespace gameplay::nodegraph
