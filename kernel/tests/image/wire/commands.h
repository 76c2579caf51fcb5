// Endpoint 6 of the kernel's test image. The host sends one word, the image's main thread carries
// it out and answers with one word. Each group has its own list of commands, in a header beside
// this one.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace ktest::wire {

inline constexpr uint32_t kCommandEndpoint = 6;

inline constexpr base::Field kGroup{.shift = 52, .width = 4};
inline constexpr base::Field kCommand{.shift = 44, .width = 8};
inline constexpr base::Field kArgument{.shift = 0, .width = 44};

enum class Group : uint8_t { kArch, kCore, kEndpoints, kDevices };

/// Specialised, beside each group's enumeration of commands, with `static constexpr Group kValue`.
template <typename Command>
struct GroupOf;

template <typename Command>
constexpr uint64_t CommandWord(Command command, uint64_t argument = 0) {
  return kGroup.of(GroupOf<Command>::kValue) | kCommand.of(command) | kArgument.of(argument);
}

// The board that all five configurations are written for.
inline constexpr uint64_t kWrapperBase = 0x2'4A40'0000;
inline constexpr uint64_t kCpuControlBase = 0x2'4A00'0000;

}  // namespace ktest::wire
