#include "ombrelfw/bryx/common/misc/CProfileUtility.h"

#include "ombrelfw/bryx/common/misc/SysUtil.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "./bryx/common/misc/CProfileUtility";
}  // namespace

CProfileUtility::CProfileUtility(const char* const* names, int numNodes)
    : names_(names), numNodes_(numNodes) {
  VRN_ASSERT(numNodes < kMaxNodeNum);
  VRN_ASSERT_TEXT(mutex_ != (os::Mutex)0, "mutex_ != (RESOURCE) 0");
}

void CProfileUtility::startNode(int index) {
  VRN_ASSERT(index >= 0 && index < kMaxNodeNum);
  CScopedLock lock(mutex_);
  Node& node = nodes_[index];
  node.flags |= Node::kUsed | Node::kRunning;
  node.start = IspTimeCodeGet();
  lastNode_ = index;
}

void CProfileUtility::stopNode(int index) {
  VRN_ASSERT(index >= 0 && index < kMaxNodeNum);
  const uint64_t now = IspTimeCodeGet();
  CScopedLock lock(mutex_);
  Node& node = nodes_[index];
  node.accumulated += now - node.start;
  ++node.stops;
  node.flags &= static_cast<uint8_t>(~Node::kRunning);
}

CProfileUtility::Node CProfileUtility::node(int index) const {
  VRN_ASSERT(index >= 0 && index < kMaxNodeNum);
  CScopedLock lock(mutex_);
  return nodes_[index];
}
