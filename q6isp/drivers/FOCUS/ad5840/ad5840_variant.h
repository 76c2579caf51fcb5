// What tells the AD5840 and AD5841 apart where one implementation serves both: a row each.
#pragma once

#include <cstdint>

#include "q6isp/drivers/FOCUS/ad5840/CAutoFocusAD5840.h"

struct CAutoFocusAD5840Family::Variant {
  Chip chip;
  uint32_t id;          ///< What IDGet answers.
  const char* header;   ///< Of the calibration part of the dump.
  uint16_t minimumDac;  ///< The focus limits at construction.
  uint16_t maximumDac;
  uint16_t driveFrameMode;  ///< Its low two bits lead every drive frame.
  uint8_t flags;            ///< Calibration flags at construction.
  int32_t hToMicrons;       ///< Construction calibration, both axes.
  int32_t emCoupling;
  float radiansFromXtoH[2];
  uint8_t temperatureRegister;
  uint8_t hallTrimRegister;
};
