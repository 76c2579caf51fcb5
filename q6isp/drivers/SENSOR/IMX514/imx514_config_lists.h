// The IMX514's per-mode register lists: one register-pair table a mode, each pair a register and
// its byte. The same tables initialise the modes and, parsed at construction, give the mode
// records (imx514_mode_table.h). Their values come with the sensor; imx514_synthetic_lists.cpp
// holds generated stand-ins that set the timing registers to the chip's modes.
#pragma once

#include <cstdint>

struct sIMX514ConfigSetting {
  const unsigned short* table;  ///< Register, value, register, value, ...
  uint32_t length;              ///< 16-bit words: pairs × 2.
};

inline constexpr unsigned kIMX514ModeCount = 8;
inline constexpr unsigned kIMX514ListPairs = 106;

extern const sIMX514ConfigSetting sIMX514ConfigSettingList[kIMX514ModeCount];
