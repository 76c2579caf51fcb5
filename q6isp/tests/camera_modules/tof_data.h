// The depth-path records that the time-of-flight steps hand the IMX590 driver and that the
// scenarios rebuild to judge the chip model's banks: one generator for both sides, from a seed.
// The super-pixels of a bank are scenario 12's: spx = 20 + 7 x column, spy = 40 + 9 x row, the
// references at columns 10 and 130.
#pragma once

#include <cstdint>
#include <cstring>

#include "q6isp/tests/drivers/drv_steps.h"
#include "q6isp/wire/tof.h"

namespace tof_test {

inline constexpr unsigned kChannel = 5;

/// One byte changed after a bank is built: for refusals and spoiled images.
struct BankPatch {
  uint16_t offset;
  uint8_t value;
};

inline sCIspTofBankConfig Bank(uint64_t seed, uint32_t period) {
  sCIspTofBankConfig bank;
  auto* bytes = reinterpret_cast<uint8_t*>(&bank);
  drv_test::SeededBytes generator(seed);
  for (size_t i = 0; i < sizeof bank; ++i) bytes[i] = static_cast<uint8_t>(generator.Next());
  for (unsigned i = 0; i < sCIspTofBankSpCfg::kCount; ++i) {
    bank.sp.spx[i] = static_cast<uint8_t>(20 + 7 * (i % sCIspTofBankSpCfg::kColumns));
    bank.sp.spy[i] = static_cast<uint8_t>(40 + 9 * (i / sCIspTofBankSpCfg::kColumns));
  }
  bank.sp.refSpx[0] = 10;
  bank.sp.refSpx[1] = 130;
  bank.period = period;
  return bank;
}

/// Four entries whose modulation values are smallest + 40, smallest, smallest + 80, smallest + 8.
inline sCIspTofPriModulation Modulation(uint8_t smallest, uint64_t seed) {
  sCIspTofPriModulation record;
  drv_test::SeededBytes generator(seed);
  auto* bytes = reinterpret_cast<uint8_t*>(&record);
  for (size_t i = 0; i < sizeof record; ++i) bytes[i] = static_cast<uint8_t>(generator.Next());
  record.lastIndex = 3;
  const uint8_t values[4] = {static_cast<uint8_t>(smallest + 40), smallest,
                             static_cast<uint8_t>(smallest + 80),
                             static_cast<uint8_t>(smallest + 8)};
  for (unsigned i = 0; i < 4; ++i) record.entries[i].bytes[1] = values[i];
  return record;
}

inline sCIspTofGlobalConfig Global(uint8_t smallest, uint64_t seed) {
  sCIspTofGlobalConfig config;
  drv_test::SeededBytes generator(seed + 1);
  auto* bytes = reinterpret_cast<uint8_t*>(&config);
  for (size_t i = 0; i < sizeof config; ++i) bytes[i] = static_cast<uint8_t>(generator.Next());
  config.priModulation = Modulation(smallest, seed);
  config.dithering.lastIndex = 2;
  return config;
}

}  // namespace tof_test
