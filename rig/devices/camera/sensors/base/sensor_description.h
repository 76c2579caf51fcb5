// What a chip model tells the sensor base about its chip: where its timing, exposure, gain,
// pattern, orientation and one-time-programmable registers lie, how its PLL words give the pixel
// clock, and at which line it latches a frame's updates. The base reads nothing else of a chip:
// every other register is storage. One constexpr description a chip; a variant changes rows.
//
// Registers are bytes; a wider value spans `width` consecutive bytes, most significant first.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "rig/board/time.h"

namespace rig::camera::sensors {

class SensorModel;

/// A value of `width` bytes from `address`. Width 0: the chip has no such register.
struct Register {
  uint32_t address = 0;
  uint8_t width = 0;
  constexpr bool present() const { return width != 0; }
};

/// A byte that the chip holds after power-up and after a software reset (identity, revision).
struct RegisterPreset {
  uint32_t address;
  uint8_t value;
};

/// Horizontal and vertical binning factors, 1 where the chip reads every pixel.
struct Binning {
  uint32_t horizontal = 1;
  uint32_t vertical = 1;
};

/// The registers that fix a frame's period and geometry. A chip streams only once every present
/// one of them, the PLL words included, has been written since power-up: a list that leaves one
/// unset fails the run.
struct TimingRegisters {
  Register frame_length;  ///< Lines a frame.
  Register line_length;   ///< Pixel clocks a line.
  Register x_output_size, y_output_size;
  /// The window read from the array, inclusive corners.
  Register x_addr_start, y_addr_start, x_addr_end, y_addr_end;
  /// Read through `binning`; absent ones are never required.
  std::array<Register, 2> binning_words;
  /// Every word that `pixel_clock` reads.
  std::array<Register, 8> pll_words;
  /// Hz, from the PLL words (and the chip's input clock, which the chip model knows).
  uint64_t (*pixel_clock)(const SensorModel& chip);
  /// From the binning words; null: no binning.
  Binning (*binning)(const SensorModel& chip) = nullptr;
};

/// What the model shows in place of the scene.
struct PatternRegisters {
  Register mode;
  /// Codes of `mode`; any other non-zero code fails the run ("not modelled").
  uint32_t solid_code = 1, bars_code = 2;
  /// Solid colour, 10 bits each.
  Register red, green_red, blue, green_blue;
};

/// The exposure and gains of a frame, and how the codes read.
struct ExposureRegisters {
  Register coarse_integration;  ///< Lines.
  Register analogue_code;
  /// Linear gain of an analogue code.
  double (*analogue_gain)(uint32_t code);
  /// 8.8 fixed point, 0x0100 = 1.0x, once shifted up by `digital_gain_shift`; absent: 1.0x.
  Register digital_gain;
  /// A chip whose register counts in coarser steps: 3 for a code in 1/32.
  uint8_t digital_gain_shift = 0;
};

/// A window through which the chip's one-time-programmable memory is read a page at a time:
/// writing `read_command` to `trigger` loads the page that `page` names at that moment (64 bytes)
/// into the window, `ready_bit` of `ready` clearing meanwhile. `ecc_control` is storage that a chip
/// model may give a meaning.
struct OtpWindow {
  Register trigger;
  uint8_t read_command = 1;
  Register ready;
  uint8_t ready_bit = 0x01;
  Register page;
  uint32_t window = 0;
  Register ecc_control;
  Duration load_time = 20us;
  static constexpr uint32_t kPageSize = 64;
  constexpr bool present() const { return trigger.present(); }
};

/// The LPDP AUX window that the chip bridges to the receiver's DPCD; absent on MIPI chips. From
/// `base`: the 20-bit DPCD address (+0 to +2, high first), the command (+3: bit 7 starts, bit 6
/// writes, the low nibble is length - 1), the reply status (+4 to +6, 1 first when acknowledged),
/// the ready flag (+8) and 16 data bytes (+0x10). The link trains once both `link_start`
/// registers hold 1; `link_status` (4 bytes, absent: 0) then reads `link_result`: 'M', 0, 0, 0
/// unless the chip reports its trained link otherwise.
struct AuxWindow {
  uint32_t base = 0;
  std::array<Register, 2> link_start = {{{0x0500, 1}, {0x0510, 1}}};
  uint32_t link_status = 0x05C4;
  std::array<uint8_t, 4> link_result = {'M', 0, 0, 0};
  constexpr bool present() const { return base != 0; }
  static constexpr uint32_t kSize = 0x20;
};

/// The register code nearest to `units`, held to 0..`max`: how a chip reports a measurement
/// past the ends of its scale.
inline uint32_t NearestCode(double units, uint32_t max) {
  return static_cast<uint32_t>(std::clamp(std::round(units), 0.0, static_cast<double>(max)));
}

/// The analogue gain law of most chips: 256 / (256 - code) for a one-byte code.
inline double InverseCodeGain(uint32_t code) { return 256.0 / (256.0 - (code & 0xFF)); }

/// A 16-bit pattern mode and the four 16-bit solid colours red, green-red, blue, green-blue.
constexpr PatternRegisters SolidColourPattern(uint32_t mode, uint32_t red, uint32_t green_red,
                                              uint32_t blue, uint32_t green_blue) {
  return {.mode = {mode, 2},
          .red = {red, 2},
          .green_red = {green_red, 2},
          .blue = {blue, 2},
          .green_blue = {green_blue, 2}};
}

/// A page window of one-byte trigger, ready, page and error-correction registers.
constexpr OtpWindow PageWindow(uint32_t trigger, uint32_t ready, uint32_t page, uint32_t window,
                               Duration load_time, Register ecc_control = {}) {
  return {.trigger = {trigger, 1},
          .ready = {ready, 1},
          .page = {page, 1},
          .window = window,
          .ecc_control = ecc_control,
          .load_time = load_time};
}

struct SensorDescription {
  const char* name;
  std::span<const RegisterPreset> presets;
  /// Bit 0 of `mode_select` streams; writing 1 to bit 0 of `software_reset` restores the presets
  /// and stops streaming.
  Register mode_select, software_reset;
  TimingRegisters timing;
  ExposureRegisters exposure;
  PatternRegisters pattern;
  /// Bit `mirror_bit` reverses each line, bit `flip_bit` the order of lines.
  Register orientation;
  uint8_t mirror_bit = 0x01, flip_bit = 0x02;
  OtpWindow otp;
  AuxWindow aux;
  /// The line of a frame at which the chip takes what was written for it: a write before it in
  /// frame n sets exposure and frame length from frame n + 1 and the gains from frame n.
  uint32_t latch_line;
  /// 10-bit pedestal added to the scene.
  uint32_t black_level = 64;
  /// From mode select to the first frame start.
  Duration start_delay = 100us;
  /// The chip's temperature register and how a temperature reads in it; absent: none.
  Register temperature;
  uint32_t (*temperature_code)(double celsius) = nullptr;
};

}  // namespace rig::camera::sensors
