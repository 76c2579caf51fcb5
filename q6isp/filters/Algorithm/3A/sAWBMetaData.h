// The white-balance filter's result. The capture line copies all 912 bytes into each frame's
// metadata; the white-balance filter and engine lay out the fields after the done flag.
#pragma once

#include <cstddef>
#include <cstdint>

namespace q6isp {

struct sAWBMetaData {
  uint8_t done;  ///< Non-zero: a new result, which also raises the capture line's flash event.
  std::byte fields[911];
};
static_assert(sizeof(sAWBMetaData) == 912);

}  // namespace q6isp
