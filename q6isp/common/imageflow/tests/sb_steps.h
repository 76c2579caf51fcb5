// How the services' steps take their arguments: rectangles packed into one word, and the power
// operations by number.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace graph_test::sb {

/// "sbmap" (channel | still << 8, from | to << 8, rect) answers the mapped rect the same way: x,
/// y, width and height as 16 bits each, x and y signed.
namespace rect_word {
inline constexpr base::Field kX{.shift = 0, .width = 16}, kY{.shift = 16, .width = 16};
inline constexpr base::Field kWidth{.shift = 32, .width = 16}, kHeight{.shift = 48, .width = 16};
}  // namespace rect_word

constexpr uint64_t PackRect(int32_t x, int32_t y, uint32_t width, uint32_t height) {
  return uint64_t{static_cast<uint16_t>(x)} | uint64_t{static_cast<uint16_t>(y)} << 16 |
         uint64_t{static_cast<uint16_t>(width)} << 32 |
         uint64_t{static_cast<uint16_t>(height)} << 48;
}

/// "sbpower" (operation, domain, flag).
enum class PowerOp : uint64_t {
  kControl = 0,  ///< PowerControl(domain, flag)
  kClient = 1,   ///< RegisterDomainClientPriv(domain, flag)
  kStatus = 2,   ///< GetPowerStatus(domain)
  kValid = 3,    ///< IsPMUValid()
  kEnable = 4,   ///< PowerServiceEnable(flag)
  kResume = 5,   ///< Resume()
};

/// A step's answer when the service does not exist.
inline constexpr uint64_t kNoService = 0x5E5E'0000;

}  // namespace graph_test::sb
