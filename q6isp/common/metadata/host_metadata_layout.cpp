#include "q6isp/common/metadata/host_metadata_layout.h"

namespace q6isp {

void HostMetaDataLayout::DirectoryWrite(wire::sCIspMetaDataShared& header, bool sensor) const {
  header.sectionCount = sensor ? wire::kHostMetaDataSectionCount : 0;
  for (size_t section = 0; section < wire::kHostMetaDataSectionCount; ++section) {
    header.sectionOffset[section] = offset_[section];
  }
}

}  // namespace q6isp
