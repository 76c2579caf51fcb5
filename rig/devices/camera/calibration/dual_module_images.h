// Block images of whole modules that the scenarios and tests use, labelled synthetic: the values
// are chosen to show the format, not taken from a module.
#pragma once

#include <cstdint>

#include "rig/devices/camera/calibration/block_image.h"

namespace rig::camera::calibration {

/// Synthetic. A 6,144-byte image of header revision 2: build information (project 54, version 3,
/// plant 5, build 0x32, configuration 0x41) at 0x40, colour and focus limits at 0x80 and a
/// 660-byte shading table with its CRC at `shadingOffset`.
BlockImage DualModuleImage505(uint16_t shadingOffset = 0x100);

/// The shading table of that image: byte i is i * 7 + 3, kept to 8 bits.
uint8_t DualModuleShadingByte(size_t i);

}  // namespace rig::camera::calibration
