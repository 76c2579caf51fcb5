// The module-wide register cache of the IMX590 and the self-test state.
#include "q6isp/drivers/SENSOR/IMX590/imx590_cache.h"

#include <cstring>

#include "q6isp/drivers/SENSOR/IMX590/CImageSensorIMX590.h"

namespace imx590 {

constinit RegisterCache cache{};
constinit DnlState dnl{};

// Linear search that stops one short of the end, so a register outside the list yields the last
// entry's byte, that of 0x0065. Callers must therefore pass listed registers only.
uint8_t& RegisterCache::Register(uint16_t reg) {
  size_t i = 0;
  while (i + 1 < kCachedCount && kCachedRegisters[i] != reg) ++i;
  return registers[i];
}

void RegisterCache::Invalidate() {
  // Complementing makes each byte differ from its old value, 0x12 becoming 0xED, which a fixed
  // fill could not promise.
  for (uint8_t& byte : modulation) byte = static_cast<uint8_t>(~byte);
  for (uint8_t& byte : dithering) byte = static_cast<uint8_t>(~byte);
  for (uint8_t& byte : registers) byte = static_cast<uint8_t>(~byte);
  std::memcpy(tbcSequence, kTbcPowerOn, sizeof tbcSequence);
  for (bool& loaded : bankConfigSet) loaded = false;
}

}  // namespace imx590

void CImageSensorIMX590::InitCache() {
  imx590::RegisterCache& cache = imx590::cache;
  std::memset(cache.modulation, 0xFF, sizeof cache.modulation);
  std::memset(cache.dithering, 0xFF, sizeof cache.dithering);
  std::memset(cache.registers, 0xFF, sizeof cache.registers);
  // Only these registers are read back, with bus errors ignored; modulation and dithering keep the
  // 0xFF fill, and tbcSequence is left alone.
  for (size_t i = 0; i < imx590::kCachedCount; ++i) {
    (void)Read(imx590::kCachedRegisters[i], &cache.registers[i], 1);
  }
  std::memset(cache.banks, 0, sizeof cache.banks);
  for (bool& loaded : cache.bankConfigSet) loaded = false;
}
