// The check that the configuration driver runs before it starts a source: every DMA that the
// source reads and every DMA of its destinations must describe memory that is wired. Checks
// report through their own log lines; the answer is for the record only.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/isp_engine_types.h"

class CIspEngineSanityCheck {
 public:
  /// Whether [address, address + length) is wired in the MMU, with its mapping.
  static bool CheckAgainstCMMU(void* address, int length, void** mapping, int* attributes);
};

class CIspEngineSanityCheckQ8 : public CIspEngineSanityCheck {
 public:
  /// 1 when every check passed (or the check is switched off), else 0.
  static uint32_t DMASanityCheck(eDataSource source, eRegisterBank bank,
                                 eRegisterBank destinationBank, unsigned int destinations,
                                 void* image);
};
