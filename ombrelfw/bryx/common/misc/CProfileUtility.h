// Named stopwatches that accumulate the engine timer's ticks over many runs of a piece of work:
// `startNode` and `stopNode` bracket one run. Any task may use them; one mutex guards the nodes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/os/owned.h"

class CProfileUtility {
 public:
  static constexpr int kMaxNodeNum = 20;

  struct Node {
    static constexpr uint8_t kRunning = 1 << 0, kUsed = 1 << 1;

    uint64_t start;  ///< Time code of the last start.
    uint64_t unused;
    uint64_t accumulated;  ///< Ticks.
    uint32_t stops;
    uint8_t flags;
  };

  /// `names` has `numNodes` entries, fewer than kMaxNodeNum.
  CProfileUtility(const char* const* names, int numNodes);
  ~CProfileUtility() = default;
  CProfileUtility(const CProfileUtility&) = delete;
  CProfileUtility& operator=(const CProfileUtility&) = delete;

  void startNode(int index);
  void stopNode(int index);

  Node node(int index) const;
  const char* name(int index) const { return names_[index]; }
  int lastNode() const { return lastNode_; }
  int nodesInUse() const { return numNodes_; }

 private:
  os::OwnedMutex mutex_;
  const char* const* names_;
  Node nodes_[kMaxNodeNum] = {};
  int lastNode_ = -1;
  int numNodes_;
};
