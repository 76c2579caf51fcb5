// Bounds-checked access to the sections of a host-metadata buffer.
#include "q6isp/filters/Algorithm/host_sections.h"

#include "vrn/buffer/CBuffer.h"

namespace q6isp {

// Keeps a view of the buffer's first plane and resolves header offset words into section pointers,
// checking each against the plane's size.
HostSections::HostSections(const CBuffer* buffer) {
  if (buffer != nullptr) bytes_ = buffer->DataGet(0);
}

uint16_t HostSections::Version() const {
  if (!Present()) return 0;
  return base::Load<base::Le<uint16_t>>(bytes_, 0).value_or(0);
}

std::byte* HostSections::Section(size_t offsetWord, size_t size) const {
  // The 4 covers the offset word itself, which must end inside the header that Present() has shown
  // to exist.
  if (!Present() || offsetWord + 4 > sizeof(wire::sCIspMetaDataShared)) return nullptr;
  const uint32_t offset = base::Load<base::Le<uint32_t>>(bytes_, offsetWord).value_or(0);
  if (offset == 0 || !base::Fits(offset, size, bytes_.size())) return nullptr;
  return bytes_.data() + offset;
}

}  // namespace q6isp
