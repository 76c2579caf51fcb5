// The sections of a host-metadata buffer as the tone and shading filters reach them: a section
// counts only when its offset is set and the whole section lies inside the buffer's first plane,
// so no directory word of the host can make a filter read or write outside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/wire.h"
#include "q6isp/wire/host_metadata.h"

class CBuffer;

namespace q6isp {

class HostSections {
 public:
  /// The first plane of `buffer`, or nothing for a null buffer.
  explicit HostSections(const CBuffer* buffer);

  bool Present() const { return bytes_.size() >= sizeof(wire::sCIspMetaDataShared); }
  uint16_t Version() const;
  /// The `size` bytes of the section whose offset word lies at byte `offsetWord` of the header;
  /// null when absent or not wholly inside the plane.
  std::byte* Section(size_t offsetWord, size_t size) const;
  template <typename T>
  T* SectionAs(size_t offsetWord) const {
    return reinterpret_cast<T*>(Section(offsetWord, sizeof(T)));
  }

 private:
  std::span<std::byte> bytes_;
};

}  // namespace q6isp
