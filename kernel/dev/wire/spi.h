// The registers of the SPI master that its own driver touches. A sensor control module does the
// rest.
#pragma once

#include <cstdint>

namespace kernel::wire::spi {

inline constexpr uint32_t kControl = 0x00;
inline constexpr uint32_t kResetFifos = 12;

/// The idle time between transfers, in periods of the master's clock.
inline constexpr uint32_t kIdleTime = 0x3C;

}  // namespace kernel::wire::spi
