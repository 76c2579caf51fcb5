// A small chip on the sensor base for the model's tests, with its registers where the common
// sensor register map has them, and a bus to reach it as a master would.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "rig/devices/buses/slave.h"
#include "rig/devices/camera/sensors/base/sensor_model.h"

namespace rig::camera::sensors::testing {

inline constexpr uint8_t kAddress = 0x10;
inline constexpr uint32_t kInputClockHz = 24'000'000;

inline constexpr RegisterPreset kPresets[] = {{0x0000, 0x03}, {0x0001, 0x43}, {0x0008, 0x02}};

/// Pixel clock = input / pre-divider x multiplier / system divider.
inline uint64_t PixelClock(const SensorModel& chip) {
  const uint32_t pre = chip.Value({0x0305, 1}), multiplier = chip.Value({0x0306, 2}),
                 divider = chip.Value({0x0301, 1});
  return pre == 0 || divider == 0 ? 0 : uint64_t{kInputClockHz} / pre * multiplier / divider;
}

/// 0x0900 bit 0 bins, 0x0901 holds h << 4 | v.
inline Binning BinningOf(const SensorModel& chip) {
  if ((chip.Value({0x0900, 1}) & 1) == 0) return {};
  const uint32_t type = chip.Value({0x0901, 1});
  return {.horizontal = type >> 4, .vertical = type & 0xF};
}

/// The common form: 256 / (256 - code).
inline double AnalogueGain(uint32_t code) { return 256.0 / (256.0 - (code & 0xFF)); }

inline uint32_t TemperatureCode(double celsius) { return static_cast<uint32_t>(celsius) & 0xFF; }

inline constexpr SensorDescription kTestChip{
    .name = "test chip",
    .presets = kPresets,
    .mode_select = {0x0100, 1},
    .software_reset = {0x0103, 1},
    .timing = {.frame_length = {0x0340, 2},
               .line_length = {0x0342, 2},
               .x_output_size = {0x034C, 2},
               .y_output_size = {0x034E, 2},
               .x_addr_start = {0x0344, 2},
               .y_addr_start = {0x0346, 2},
               .x_addr_end = {0x0348, 2},
               .y_addr_end = {0x034A, 2},
               .binning_words = {{{0x0900, 1}, {0x0901, 1}}},
               .pll_words = {{{0x0301, 1}, {0x0305, 1}, {0x0306, 2}}},
               .pixel_clock = PixelClock,
               .binning = BinningOf},
    .exposure = {.coarse_integration = {0x0202, 2},
                 .analogue_code = {0x0205, 1},
                 .analogue_gain = AnalogueGain,
                 .digital_gain = {0x020E, 2}},
    .pattern = {.mode = {0x0600, 2},
                .red = {0x0602, 2},
                .green_red = {0x0604, 2},
                .blue = {0x0606, 2},
                .green_blue = {0x0608, 2}},
    .orientation = {0x0101, 1},
    .otp = {.trigger = {0x3200, 1},
            .ready = {0x3201, 1},
            .page = {0x3202, 1},
            .window = 0x3204,
            .ecc_control = {0x3300, 1}},
    .latch_line = 100,
    .temperature = {0x013A, 1},
    .temperature_code = TemperatureCode,
};

/// The master's side of the wires.
class Master {
 public:
  explicit Master(I2cBus& bus) : bus_(bus) {}

  /// Writes `bytes` from `reg` on; whether every byte was acknowledged.
  bool Write(uint32_t reg, std::initializer_list<uint8_t> bytes) {
    bool acknowledged = bus_.Start(kAddress << 1) && bus_.Write(static_cast<uint8_t>(reg >> 8)) &&
                        bus_.Write(static_cast<uint8_t>(reg));
    for (const uint8_t byte : bytes) acknowledged = acknowledged && bus_.Write(byte);
    bus_.Stop();
    return acknowledged;
  }
  /// A value of `width` bytes, most significant first.
  bool WriteValue(uint32_t reg, uint32_t value, unsigned width) {
    bool acknowledged = bus_.Start(kAddress << 1) && bus_.Write(static_cast<uint8_t>(reg >> 8)) &&
                        bus_.Write(static_cast<uint8_t>(reg));
    for (unsigned i = width; i-- > 0;) {
      acknowledged = acknowledged && bus_.Write(static_cast<uint8_t>(value >> (8 * i)));
    }
    bus_.Stop();
    return acknowledged;
  }
  /// `count` bytes from `reg`; empty when the chip does not answer.
  std::vector<uint8_t> Read(uint32_t reg, unsigned count) {
    std::vector<uint8_t> bytes;
    if (bus_.Start(kAddress << 1) && bus_.Write(static_cast<uint8_t>(reg >> 8)) &&
        bus_.Write(static_cast<uint8_t>(reg)) && bus_.Start(kAddress << 1 | 1)) {
      for (unsigned i = 0; i < count; ++i) bytes.push_back(bus_.Read());
    }
    bus_.Stop();
    return bytes;
  }

 private:
  I2cBus& bus_;
};

struct ListEntry {
  uint32_t reg, value, width;
};

/// A 4224 x 3024 mode whose frame is 3198 lines of 4128 clocks at 792 MHz (24 MHz x 66 / 2).
inline constexpr ListEntry kTimingList[] = {
    {0x0340, 3198, 2}, {0x0342, 4128, 2}, {0x0344, 0, 2},    {0x0346, 0, 2}, {0x0348, 4223, 2},
    {0x034A, 3023, 2}, {0x034C, 4224, 2}, {0x034E, 3024, 2}, {0x0900, 0, 1}, {0x0901, 0x11, 1},
    {0x0301, 2, 1},    {0x0305, 1, 1},    {0x0306, 66, 2}};

/// Writes the list, but for the register at `left_out`, and an exposure of 1000 lines.
inline void WriteTimingList(Master& master, uint32_t left_out = UINT32_MAX) {
  for (const ListEntry& entry : kTimingList) {
    if (entry.reg != left_out) master.WriteValue(entry.reg, entry.value, entry.width);
  }
  master.WriteValue(0x0202, 1000, 2);
}

}  // namespace rig::camera::sensors::testing
