// Where the ISP's two programmed-I/O DMA engines lie and the interrupt lines they raise.
#pragma once

#include <cstdint>

namespace q6isp::wire::pio_dma {

inline constexpr unsigned kEngineCount = 2;
inline constexpr uint64_t kBase[kEngineCount] = {0x2'2BAC'4000, 0x2'2BAC'6000};
inline constexpr unsigned kLine[kEngineCount] = {20, 21};

}  // namespace q6isp::wire::pio_dma
