/*
 * Hands out map entries and takes them back. Take reserves an index and packs it with the running
 * sequence number into a token; Release finds the entry by the token's low half, checks it and
 * resets it. An entry stays dirty in between, which is how ReportDirty finds records without an
 * acknowledgement.
 */
#include "ombrelfw/bryx/common/framework/RPCEventMap.h"

#include "ombrelfw/bryx/common/misc/SysUtil.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "./bryx/common/framework/CRPCClient";
}  // namespace

RPCEventMap::RPCEventMap() {
  for (uint16_t i = 0; i < kSize; ++i) map_[i].index = i;
}

uint32_t RPCEventMap::Take(uint16_t cmdId, os::Semaphore semaphore, uint32_t* result) {
  const size_t index = free_.Get();
  VRN_ASSERT_TEXT(index != CIndexPool::invalidIndex, "element");
  Entry& entry = map_[index];
  entry.dirty = true;
  entry.cmdId = cmdId;
  entry.semaphore = semaphore;
  entry.timeCode = IspTimeCodeGet();
  entry.result = result;
  // Sequence 3 and index 5 give 0x00030005.
  entry.token = static_cast<uint32_t>(kTokenSequence.of(sequence_) | kTokenIndex.of(entry.index));
  // 0xFFFE is followed by 0, so no token has 0xFFFF in its upper half.
  sequence_ = sequence_ >= kLastSequence ? 0 : static_cast<uint16_t>(sequence_ + 1);
  return entry.token;
}

RPCEventMap::Entry RPCEventMap::Release(uint32_t token, uint16_t cmdId) {
  const auto index = kTokenIndex.as<uint32_t>(token);
  VRN_ASSERT_TEXT(index < kSize, "index < mapSize");
  VRN_ASSERT_TEXT(map_[index].index == index, "map[index].index == index");
  VRN_ASSERT_TEXT(map_[index].dirty, "map[index].dirty");
  VRN_ASSERT_TEXT(map_[index].cmdId == cmdId, "map[index].cmdId == cmdId");
  Entry& entry = map_[index];
  // Copied first, because the reset below clears the semaphore and result that the caller needs.
  const Entry held = entry;
  entry = {.index = entry.index};
  (void)free_.Return(index);
  return held;
}

size_t RPCEventMap::ReportDirty() const {
  size_t dirty = 0;
  for (const Entry& entry : map_) {
    if (!entry.dirty) continue;
    ++dirty;
    VRN_LOG_AT(vrn::kErrorLevel, vrn::kErrorLevel,
               "ERR: ", "RPCEventMap[%d] is dirty. (No ack from driver) : cmd[%d]", entry.index,
               entry.cmdId);
  }
  return dirty;
}
