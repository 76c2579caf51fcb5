// The argument area of a capture command as the posting side fills and reads it: the argument
// bytes its row gives, the area with the channel and apply-now flag, and fields put and got at
// the message byte offsets the command rows name (the area starts at kCICCommandAreaOffset).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "q6isp/filters/IC/CICCommand.h"

namespace q6isp::capture {

/// The argument bytes of a command: its size less the code word.
inline size_t ArgumentSizeOf(eCICCmd code) {
  const auto row = CICCommandRowGet(code);
  const size_t size = row ? row->size : sizeof(sCICCommandArea) + sizeof(uint32_t);
  return size > sizeof(uint32_t) ? size - sizeof(uint32_t) : 0;
}

/// An area with the channel and the apply-now flag.
inline sCICCommandArea AreaFor(unsigned long channel, bool applyNow = true) {
  sCICCommandArea area{};
  area.channel = channel;
  area.applyNow = applyNow ? 1 : 0;
  return area;
}

template <typename T>
void AreaPut(sCICCommandArea& area, size_t messageByte, T value) {
  std::memcpy(reinterpret_cast<std::byte*>(&area) + messageByte - kCICCommandAreaOffset, &value,
              sizeof(value));
}

template <typename T>
T AreaGet(const sCICCommandArea& area, size_t messageByte) {
  T value;
  std::memcpy(&value,
              reinterpret_cast<const std::byte*>(&area) + messageByte - kCICCommandAreaOffset,
              sizeof(value));
  return value;
}

inline void AreaPutPointer(sCICCommandArea& area, size_t messageByte, const void* pointer) {
  AreaPut<uintptr_t>(area, messageByte, reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace q6isp::capture
