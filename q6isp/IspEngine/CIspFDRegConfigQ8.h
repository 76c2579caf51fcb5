// The face-detection register bank. This generation has no face-detection hardware: its
// operations do nothing and its hardware bank is never created, so every step that would load or
// read it finds none.
#pragma once

#include <cstdint>

class CIspFDRegConfig {
 public:
  static inline CIspFDRegConfig* pHWBank[2] = {nullptr, nullptr};
};

class CIspFDRegConfigQ8 : public CIspFDRegConfig {
 public:
  static void Init(uint32_t) {}
  static void Destroy() {}
  static void ReadResultFromHW(uint32_t, uint32_t) {}
};
