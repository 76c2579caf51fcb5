// A tensor as the software engine's kernels walk it: a data pointer, an element type, and up to 16
// dimensions, each with its size and its stride in bytes. Dimension 0 varies fastest.
#pragma once

#include <cstddef>
#include <cstdint>

struct CBryxTensor {
  static constexpr uint32_t kMaxDims = 16;

  enum ElementType : uint16_t {
    kUInt8 = 0,
    kUInt32 = 2,
    kInt8 = 4,
    kFloat32 = 9,
  };

  void* data;
  uint16_t type;  ///< An ElementType.
  uint16_t rank;  ///< Dimensions in use, at most kMaxDims.
  uint32_t reserved;
  uint32_t dims[kMaxDims];
  uint32_t strides[kMaxDims];  ///< Bytes.
  uint8_t unread[32];          ///< Not read by the kernels.
};
static_assert(sizeof(CBryxTensor) == 176 && offsetof(CBryxTensor, dims) == 16);
