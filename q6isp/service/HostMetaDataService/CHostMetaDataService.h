// The host-metadata service: hands out, under a per-channel lock, the next free entry of the DMA
// configuration section (23) of a frame's host-visible metadata, since several statistics filters
// of one channel reserve entries of the same frame. The section's place comes from the host-shared
// header and is trusted only when the whole section lies inside the metadata plane.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/wire/host_metadata.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CObject.h"

class CHostMetaDataService : public CObject {
 public:
  static constexpr uint32_t kChannels = 6;

  CHostMetaDataService(const char* name, CObject* parent);
  ~CHostMetaDataService() override;

  /// The next free 40-byte entry of the frame's DMA configuration section, or null when the
  /// metadata has no section, the section does not lie wholly within the plane's `planeSize`
  /// bytes, or it already holds 16 entries. Channels 0 to 5.
  q6isp::wire::sCIspMetaDataSharedDMAEntry* DMAConfigOneSectionGet(
      uint32_t channel, q6isp::wire::sCIspMetaDataShared* meta, size_t planeSize);

  static inline CHostMetaDataService* instance = nullptr;

 private:
  RESOURCE locks_[kChannels];
};
