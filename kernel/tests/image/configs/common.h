// What the test image's five configurations share.
#pragma once

#include "kernel/image_config.h"
#include "kernel/tests/image/commands.h"

namespace ktest {

inline constexpr mrl_platform_config kPlatform{
    .wrapper = {hal::BusAddress(wire::kWrapperBase), 0x64000},
    .cpu_control = hal::BusAddress(wire::kCpuControlBase),
};

inline constexpr std::array<uint8_t, 16> kUuid{0x6B, 0x74, 0x65, 0x73, 0x74, 0x01, 0x42, 0x03,
                                               0x84, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0xFB};

}  // namespace ktest
