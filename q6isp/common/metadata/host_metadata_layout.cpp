#include "q6isp/common/metadata/host_metadata_layout.h"

namespace q6isp {

// The buffer that the capture filter starts with, on both ports: sections 0 to 10 and 29, and with
// a power-supply driver section 33 after them.
static_assert(HostMetaDataLayout::Initial({}).Offset(29) == 16504);
static_assert(HostMetaDataLayout::Initial({}).Size() == 16960);
static_assert(HostMetaDataLayout::Initial({.powerSupply = true}).Size() == 17004);

void HostMetaDataLayout::DirectoryWrite(wire::sCIspMetaDataShared& header, bool sensor) const {
  header.sectionCount = sensor ? wire::kHostMetaDataSectionCount : 0;
  for (size_t section = 0; section < wire::kHostMetaDataSectionCount; ++section) {
    header.sectionOffset[section] = offset_[section];
  }
}

}  // namespace q6isp
