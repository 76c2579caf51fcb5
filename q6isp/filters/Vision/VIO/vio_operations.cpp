// The VIO filter's operations: global ones by id, re-configured from the channel's operation list
// before every frame's actions, and local ones by list position, configured on a frame's first
// use. An operation's packets go to the PIO block of the list position of the entry that
// configures it, so channels whose lists share a position share its block.
#include <cstddef>
#include <cstring>

#include "hal/memory.h"
#include "q6isp/IspEngine/Q8/CIspOperationResKeyQ8.h"
#include "q6isp/filters/Vision/VIO/CVioProcQ8.h"
#include "q6isp/filters/Vision/VIO/vio_list.h"
#include "q6isp/wire/vision_lists.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/Vision/VIO/vio_operations";
namespace wire = q6isp::wire;
using Entry = wire::sCIspVisionOperationEntry;

/// A copy of the entry at `position` of the filter's copy of a list (the host places entries at
/// any byte offset), and where the entry lies in that list; null when it lies outside.
std::byte* EntryAt(const vio::ListView& list, uint32_t position, Entry& entry) {
  return list.Entry(position, entry) ? list.Mutable(position, sizeof(Entry)) : nullptr;
}

}  // namespace

CIspOperationResKeyQ8* CVioProcQ8::ConfigureOperation(CIspOperationResKeyQ8*& slot, Entry& entry,
                                                      std::byte* stored, unsigned long channel,
                                                      uint32_t pioBlock) {
  if (slot != nullptr && slot->OperationTypeGet() != CIspOperationQ8::kResKey) {
    VRN_WARNING("Vio: Move operation into the right pool");
    VRN_ASSERT_TEXT(false, "0");
  }
  if (thresh[channel] != kNoThreshold) {
    for (uint16_t& threshold : entry.config.kernel)
      threshold = static_cast<uint16_t>(thresh[channel]);
    // The filter's copy of the list keeps the thresholds it runs with.
    constexpr size_t kThresholds = offsetof(Entry, config.kernel);
    std::memcpy(stored + kThresholds, entry.config.kernel, sizeof entry.config.kernel);
  }
  void* pio = pioArea_ + size_t{pioBlock} * pioBlockSize_;
  if (slot == nullptr) {
    slot = new CIspOperationResKeyQ8("KeyOp", this, &entry.config, pio, pioBlockSize_);
  } else {
    slot->CommonInit(&entry.config, pio, pioBlockSize_);
  }
  return slot;
}

bool CVioProcQ8::CheckAndUpdateAnGlobalOp(wire::sCIspCmdChGeneralProcessListHeader*,
                                          unsigned long channel) {
  const List& held = pOpListHdr[channel];
  const vio::ListView list(held.header, held.size);
  for (uint32_t i = 0; i < list.Count(); ++i) {
    Entry entry;
    std::byte* stored = EntryAt(list, i, entry);
    if (stored == nullptr || entry.type != CIspOperationQ8::kResKey ||
        entry.index == Entry::kNone) {
      continue;
    }
    if (entry.index >= kOperations || i >= kOperations) {
      VRN_ERROR("Vio: operation %u at entry %u of channel %lu lies outside the tables\n",
                entry.index, i, channel);
      return false;
    }
    (void)ConfigureOperation(globalOps_[entry.index], entry, stored, channel, i);
  }
  return true;
}

CIspOperationResKeyQ8* CVioProcQ8::UpdateAnLocalOp(wire::sCIspCmdChGeneralProcessListHeader*,
                                                   unsigned int index, unsigned long channel) {
  if (index >= kOperations) return nullptr;
  if (localConfigured_[index] != 0) return localOps_[index];
  const List& held = pOpListHdr[channel];
  Entry entry;
  std::byte* stored = EntryAt(vio::ListView(held.header, held.size), index, entry);
  if (stored == nullptr || entry.type != CIspOperationQ8::kResKey) return nullptr;
  CIspOperationResKeyQ8* operation =
      ConfigureOperation(localOps_[index], entry, stored, channel, kOperations + index);
  localConfigured_[index] = 1;
  return operation;
}
