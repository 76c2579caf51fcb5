/*
 * Gathers run counts and durations for a fixed table of numbered nodes and logs them. A start
 * stamps the node with the current tick; the matching stop takes the difference and hands it to
 * updateNode, which also accepts durations measured elsewhere. Figures add up until the table is
 * cleared. An index outside the table is ignored.
 */
#include "q6isp/filters/Vision/Ombrel/CProfileUtility.h"

#include <algorithm>
#include <cstring>

#include "q6isp/common/misc/SysUtil.h"
#include "vrn/core/CLogger.h"

CProfileUtility::CProfileUtility() = default;

void CProfileUtility::Name(Node& node, const char* name) {
  // Null keeps the earlier name, which is how stopNode adds a run without renaming the node.
  if (name == nullptr) return;
  std::strncpy(node.name, name, kNameLength - 1);
  // strncpy writes no terminator when the name fills the room: a 20-character name keeps its first
  // 15.
  node.name[kNameLength - 1] = '\0';
}

void CProfileUtility::startNode(unsigned int node, const char* name) {
  if (node >= kNodes) return;
  Name(nodes_[node], name);
  nodes_[node].started = IspTimeCodeGet();
  nodes_[node].running = true;
}

void CProfileUtility::stopNode(unsigned int node) {
  if (node >= kNodes || !nodes_[node].running) return;
  const uint64_t now = IspTimeCodeGet();
  const uint64_t duration = now - nodes_[node].started;
  nodes_[node].running = false;
  updateNode(node, nullptr, duration);
}

void CProfileUtility::updateNode(unsigned int node, const char* name, uint64_t duration) {
  if (node >= kNodes) return;
  Node& entry = nodes_[node];
  Name(entry, name);
  entry.last = duration;
  entry.total += duration;
  entry.longest = std::max(entry.longest, duration);
  ++entry.count;
}

void CProfileUtility::summary(unsigned int nodes) {
  const unsigned int shown = std::min<unsigned int>(nodes, kNodes);
  for (unsigned int i = 0; i < shown; ++i) {
    const Node& entry = nodes_[i];
    // Also keeps the mean below from dividing by zero.
    if (entry.count == 0) continue;
    CLogger::Log("PROF[%u] %s: %u runs, last %llu, mean %llu, longest %llu\n", i, entry.name,
                 entry.count, static_cast<unsigned long long>(entry.last),
                 static_cast<unsigned long long>(entry.total / entry.count),
                 static_cast<unsigned long long>(entry.longest));
  }
}

void CProfileUtility::clear() { std::fill(std::begin(nodes_), std::end(nodes_), Node{}); }

const CProfileUtility::Node* CProfileUtility::node(unsigned int node) const {
  return node < kNodes ? &nodes_[node] : nullptr;
}
