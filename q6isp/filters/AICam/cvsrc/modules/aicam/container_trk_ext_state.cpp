// The tracker's state across frames, saved into the host debug block's tracker section while
// replay data is recorded and restored from a replay file's. The section lists each region's
// offset and size and holds their bytes one after another from its data area.
//
// A section read back from a host file may say anything: a region is restored only when the
// section lists at most eight regions, including this one, and the region's bytes (of the
// tracker's own size) lie inside the 368,640-byte data area. Saving keeps to the same rule.
#include <cstring>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcAlgorithmContainer.h"
#include "q6isp/wire/aicam_tracker_state.h"
#include "vrn/core/CLogger.h"

namespace {

using q6isp::wire::sCIspDervoDebugTrkExtState;

constexpr uint32_t kMaxRegions = sCIspDervoDebugTrkExtState::kMaxRegions;

/// Whether `size` bytes from `offset` lie inside the section's data area.
bool FitsDataRoom(uint64_t offset, uint64_t size) {
  return offset + size <= sCIspDervoDebugTrkExtState::kDataRoom;
}

}  // namespace

AcStatus AcAlgorithmContainer::TrkSaveExtState(sCIspDervoDebugTrkExtState* section) {
  if (section == nullptr) return kAcInvalidArgument;
  trkStatus_ = Checked(AcTrkGetExtState(trk_, trkState_, &trkPointers_, &trkRegions_),
                       "AcTrkGetExtState failed (%d)!\n", __LINE__);
  if (trkStatus_ != kAcSuccess) return trkStatus_;

  std::memset(section, 0, offsetof(sCIspDervoDebugTrkExtState, data));
  const uint32_t count = trkRegions_.count;
  if (count > kMaxRegions) return kAcSuccess;  // More than the section lists: none is saved.
  section->count = count;
  uint64_t offset = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const AcBufferRegion region = trkRegions_.regions[k];
    section->regions[k].offset = static_cast<uint32_t>(offset);
    section->regions[k].size = region.size;
    if (FitsDataRoom(offset, region.size)) {
      std::memcpy(section->data + offset, AcPointerOf(region.address), region.size);
    }
    offset += region.size;
  }
  return kAcSuccess;
}

AcStatus AcAlgorithmContainer::TrkRestoreExtState(const sCIspDervoDebugTrkExtState* section) {
  if (section == nullptr) return kAcInvalidArgument;
  trkStatus_ = Checked(AcTrkGetExtState(trk_, trkState_, &trkPointers_, &trkRegions_),
                       "AcTrkGetExtState failed (%d)!\n", __LINE__);
  if (trkStatus_ != kAcSuccess) return trkStatus_;

  const uint32_t listed = section->count;
  if (listed > kMaxRegions || trkRegions_.count > kMaxRegions) return kAcSuccess;
  for (uint32_t k = 0; k < trkRegions_.count && k < listed; ++k) {
    const AcBufferRegion region = trkRegions_.regions[k];
    const uint32_t offset = section->regions[k].offset;
    if (!FitsDataRoom(offset, region.size)) continue;
    std::memcpy(AcPointerOf(region.address), section->data + offset, region.size);
  }
  return kAcSuccess;
}
