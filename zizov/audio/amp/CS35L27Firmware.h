// The PAC firmware images built into the system: the current-monitor calibration image and the
// program of each amplifier. A section is written to the chip word by word as it stands.
#pragma once

#include <cstdint>
#include <span>

#include "zizov/audio/core/fourcc.h"

namespace audio {

struct PACFirmwareSection {
  const char* mSectionName;
  uint32_t mSectionStartAddress;  ///< Chip address.
  uint32_t mSectionSizeWords;
  uint32_t (*mData)(uint32_t index);  ///< Word `index` of the section.
};
static_assert(sizeof(PACFirmwareSection) == 24);

/// The calibration image of the current monitor.
std::span<const PACFirmwareSection> CalibrationFirmware();
/// The program of the amplifier `identifier`.
std::span<const PACFirmwareSection> AmplifierFirmware(FourCC identifier);

}  // namespace audio
