// Named timing nodes of a filter: each gathers how often it ran and for how long, in ticks of the
// ISP's time base, and `summary` logs them.
#pragma once

#include <cstddef>
#include <cstdint>

class CProfileUtility {
 public:
  /// As many as the AI camera's summary shows; it times nodes up to 17.
  static constexpr size_t kNodes = 50;
  static constexpr size_t kNameLength = 16;

  struct Node {
    char name[kNameLength];
    uint64_t started;
    bool running;
    uint64_t last;
    uint64_t total;
    uint64_t longest;
    uint32_t count;
  };

  CProfileUtility();
  void startNode(unsigned int node, const char* name);
  void stopNode(unsigned int node);
  /// Adds one run of `duration` ticks.
  void updateNode(unsigned int node, const char* name, uint64_t duration);
  /// Logs the first `nodes` nodes that ran.
  void summary(unsigned int nodes);
  void clear();

  /// A node's figures; null for a node outside the table.
  const Node* node(unsigned int node) const;

 private:
  void Name(Node& node, const char* name);

  Node nodes_[kNodes] = {};
};
