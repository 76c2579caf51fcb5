// The check that the configuration driver runs before it starts a source: every DMA that the
// source reads and every DMA of its destinations must describe memory that is wired. Checks
// report through their own log lines; the answer is for the record only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/address.h"
#include "hal/registers.h"
#include "q6isp/IspEngine/isp_engine_types.h"

class CIspEngineSanityCheck {
 public:
  /// Whether [address, address + length) is wired in the MMU, with the wired range that holds
  /// its start. The ISP reaches host memory at the addresses it is wired at.
  static bool CheckAgainstCMMU(hal::Address address, int length, hal::Address* mapping,
                               size_t* attributes);
};

class CIspEngineSanityCheckQ8 : public CIspEngineSanityCheck {
 public:
  /// The boot argument whose bit kCheckEnabled switches the check on.
  static constexpr size_t kDebugBootArgument = 16;
  static constexpr uint32_t kCheckEnabled = 0x20;

  /// 1 when every check passed (or the check is switched off), else 0. `banks` is the register
  /// window of bank 0, with bank 1 at + 0x100000; `destinations` the go word.
  static uint32_t DMASanityCheck(eDataSource source, eRegisterBank bank,
                                 eRegisterBank destinationBank, unsigned int destinations,
                                 hal::Window banks);
};
