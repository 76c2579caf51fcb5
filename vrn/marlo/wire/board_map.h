// Where the two framework images on the real-time kernel find their memory and their links to the
// host. The neural engine's registers are its platform's; all else here is synthetic.
#pragma once

#include <cstdint>

namespace vrn::wire {

struct BoardMap {
  uint64_t ram_base;  ///< The image is loaded here.
  uint64_t ram_size;
  /// The host memory that the image can see. It has the same address in the image and on the bus.
  uint64_t host_window_base;
  uint64_t host_window_size;
  uint64_t core_base;
  uint64_t wrapper_base;
  uint64_t host_interface_base;
  uint32_t doorbell_line;  ///< Of the wrapper's interrupt unit; all doorbells share it.
};

inline constexpr uint64_t kWrapperSize = 0x5C000;

/// Where other processors' doorbell registers appear, in an image and on the bus.
inline constexpr uint64_t kPeerWindowBase = 0xF000'0000, kPeerWindowSize = 0x1000'0000;

inline constexpr BoardMap kNeuralEngineBoard{
    .ram_base = 0xB000'0000,
    .ram_size = 48 << 20,
    .host_window_base = 0x400'0000,
    .host_window_size = 0x9C00'0000,
    .core_base = 0x2'6B00'0000,
    .wrapper_base = 0x2'6B40'0000,
    .host_interface_base = 0x2'6B84'0000,
    .doorbell_line = 17,
};

inline constexpr BoardMap kVideoEncoderBoard{
    .ram_base = 0xB400'0000,
    .ram_size = 16 << 20,
    .host_window_base = 0x400'0000,
    .host_window_size = 0x2C00'0000,
    .core_base = 0x2'6F00'0000,
    .wrapper_base = 0x2'6F40'0000,
    .host_interface_base = 0x2'6F84'0000,
    .doorbell_line = 24,
};

/// The host interface block. Doorbell registers hold one bit a doorbell and take ones to set or to
/// clear; a clear register reads as what is pending.
namespace host_interface {
inline constexpr uint32_t kScratch = 0x50;  ///< Eight 32-bit words.
inline constexpr uint32_t kRingTarget = 0x4000;
inline constexpr uint32_t kClearTarget = 0x8000;
inline constexpr uint32_t kRingHost = 0xC000;
inline constexpr uint32_t kClearHost = 0x10000;
inline constexpr uint32_t kSize = 0x14000;
inline constexpr unsigned kDoorbellsPerRegister = 32;
}  // namespace host_interface

}  // namespace vrn::wire
