// The front end's raw pixel formats, as the capture filters, the metadata and the sensors name
// them.
#pragma once

#include <cstdint>

enum eFEPixelFormat : uint32_t {
  kFEPixelFormatRaw8 = 0,
  kFEPixelFormatRaw10 = 1,
  kFEPixelFormatRaw12 = 2,
  kFEPixelFormatRaw14 = 3,
  kFEPixelFormatRaw16 = 15,
};
