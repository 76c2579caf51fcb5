// The host-metadata service: reserves entries of a frame's DMA configuration section under the
// channel's lock. The section's offset lies in host-shared memory: it is read once, and trusted
// only when the whole section lies within the metadata plane.
#include "q6isp/service/HostMetaDataService/CHostMetaDataService.h"

#include "q6isp/service/service_lock.h"

namespace {

using q6isp::wire::sCIspMetaDataShared;
using q6isp::wire::sCIspMetaDataSharedDMAConfig;
using q6isp::wire::sCIspMetaDataSharedDMAEntry;

constexpr size_t kDMAConfigOffsetWord =
    q6isp::wire::SectionOffsetWord(q6isp::wire::kSectionDMAConfig);
constexpr uint32_t kEntries = std::size(sCIspMetaDataSharedDMAConfig{}.entry);
static_assert(kDMAConfigOffsetWord == 112 && sizeof(sCIspMetaDataSharedDMAConfig) == 4 + 16 * 40);

}  // namespace

CHostMetaDataService::CHostMetaDataService(const char* name, CObject* parent)
    : CObject(name, parent) {
  for (RESOURCE& lock : locks_) lock = service_lock::Make();
  instance = this;
}

CHostMetaDataService::~CHostMetaDataService() {
  for (RESOURCE lock : locks_) service_lock::Return(lock);
  instance = nullptr;
}

sCIspMetaDataSharedDMAEntry* CHostMetaDataService::DMAConfigOneSectionGet(uint32_t channel,
                                                                          sCIspMetaDataShared* meta,
                                                                          size_t planeSize) {
  const uint64_t offset = meta->sectionOffset[q6isp::wire::kSectionDMAConfig].get();
  if (offset == 0) return nullptr;
  if (offset + sizeof(sCIspMetaDataSharedDMAConfig) > planeSize) return nullptr;
  auto* section =
      reinterpret_cast<sCIspMetaDataSharedDMAConfig*>(reinterpret_cast<std::byte*>(meta) + offset);
  service_lock::ServiceGuard guard(locks_[channel]);
  const uint32_t index = section->count;
  if (index >= kEntries) return nullptr;
  section->count = index + 1;
  return &section->entry[index];
}
