/*
 * Turns register writes from the I2C bus into a timed stream of frames and renders their samples.
 * WriteRegister stores each byte and acts on reset, stream and OTP triggers; once streaming,
 * FrameStart reads the geometry, appends a frame record, arms the timers for LatchPoint, FrameEnd
 * and the next start, then tells the sink and the followers. Exposure and frame length wait in
 * next_ for the following frame, while gains go into the record of the current one. Render and
 * Sample use geometry_ as the latest frame start left it, so a frame has to be rendered before the
 * next one starts.
 */
#include "rig/devices/camera/sensors/base/sensor_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "rig/board/failure.h"

namespace rig::camera::sensors {

namespace {

constexpr uint32_t kMaxSample = 1023;
constexpr uint32_t kBars = 8;

/// Which of red, green and blue each colour bar has: white, yellow, cyan, green, magenta, red,
/// blue, black.
constexpr uint8_t kBarComponents[kBars] = {0b111, 0b110, 0b011, 0b010, 0b101, 0b100, 0b001, 0};
constexpr uint8_t kRedBit = 0b100, kGreenBit = 0b010, kBlueBit = 0b001;

}  // namespace

SensorModel::SensorModel(Board& board, const SensorDescription& description)
    : I2cRegisterChip(2),
      board_(board),
      description_(description),
      frame_start_(board, [this] { FrameStart(); }),
      latch_point_(board, [this] { LatchPoint(); }),
      frame_end_(board, [this] { FrameEnd(); }),
      otp_ready_(board, [this] { OtpPageReady(); }) {
  RestorePresets();
}

SensorModel::~SensorModel() = default;

// Bytes 0x01, 0x2C read as 300. An absent register, width 0, reads 0, so callers that treat 0 as
// the neutral value need no presence check.
uint32_t SensorModel::Value(Register reg) const {
  uint32_t value = 0;
  for (uint8_t i = 0; i < reg.width; ++i) {
    value = value << 8 | registers_[(reg.address + i) & kAddressMask];
  }
  return value;
}

// Fills from the last byte backwards, the low byte of the value first. It leaves written_ alone:
// values that the model puts in itself do not count as programmed by the driver.
void SensorModel::SetValue(Register reg, uint32_t value) {
  for (uint8_t i = reg.width; i-- > 0; value >>= 8) {
    registers_[(reg.address + i) & kAddressMask] = static_cast<uint8_t>(value);
  }
}

bool SensorModel::Written(Register reg) const {
  for (uint8_t i = 0; i < reg.width; ++i) {
    if (!written_[(reg.address + i) & kAddressMask]) return false;
  }
  return true;
}

// Only the bus goes quiet: Start refuses until the time has passed, while the frame timers keep
// running.
void SensorModel::Stall(Duration span) { stalled_until_ = board_.now() + span; }

void SensorModel::Unplug() {
  unplugged_ = true;
  StopStreaming();
}

// The temperature is kept apart from its register, so that RestorePresets can put it back after
// clearing the register file.
void SensorModel::SetTemperature(double celsius) {
  temperature_ = celsius;
  if (description_.temperature.present() && description_.temperature_code != nullptr) {
    SetValue(description_.temperature, description_.temperature_code(celsius));
  }
}

void SensorModel::FlipReceivedByte(unsigned after, uint8_t mask) {
  flip_after_ = after;
  flip_mask_ = mask;
}

// The bus.

bool SensorModel::Start(bool read) {
  // Power is noticed only when something asks, so the check comes before the transaction: after a
  // power-up the first access already finds the presets.
  CheckPower();
  if (!powered() || unplugged_ || board_.now() < stalled_until_) return false;
  return I2cRegisterChip::Start(read);
}

bool SensorModel::Write(uint8_t byte) {
  // With flip_after_ at 2 the third byte is spoiled. The exchange clears the mask, so the flip
  // happens once, and the counter moves only while a mask is set.
  if (flip_mask_ != 0 && flip_after_-- == 0) byte ^= std::exchange(flip_mask_, 0);
  return I2cRegisterChip::Write(byte);
}

uint8_t SensorModel::Read() {
  // Taken before the base class serves the byte, so the log names the register selected for this
  // read. The logged value is what the bus saw, inverted if the read was spoiled.
  const uint32_t address = selected() & kAddressMask;
  uint8_t value = I2cRegisterChip::Read();
  if (std::exchange(spoil_next_read_, false)) value = static_cast<uint8_t>(~value);
  reads_.push_back({.at = board_.now(), .address = address, .value = value});
  return value;
}

uint8_t SensorModel::ReadRegister(uint32_t address) {
  address &= kAddressMask;
  if (aux_ != nullptr) {
    if (const std::optional<uint8_t> value = aux_->AuxRead(address)) return *value;
  }
  return registers_[address];
}

void SensorModel::WriteRegister(uint32_t address, uint8_t value) {
  address &= kAddressMask;
  writes_.push_back({.at = board_.now(), .address = address, .value = value});
  // The log above has the write either way, but a byte the AUX port consumes reaches neither
  // registers_ nor written_.
  if (aux_ != nullptr && aux_->AuxWrite(address, value)) return;
  registers_[address] = value;
  written_[address] = true;
  const SensorDescription& d = description_;
  // The restore also wipes the byte just stored, so the reset bit does not stay set unless a
  // preset holds it.
  if (d.software_reset.present() && address == d.software_reset.address && (value & 1) != 0) {
    StopStreaming();
    RestorePresets();
    return;
  }
  if (d.mode_select.present() && address == d.mode_select.address) {
    if ((value & 1) != 0) {
      StartStreaming();
    } else {
      StopStreaming();
    }
    return;
  }
  if (d.otp.present() && address == d.otp.trigger.address && value == d.otp.read_command) {
    LoadOtpPage();
  }
}

// Power and reset.

void SensorModel::CheckPower() {
  const bool now_powered = powered();
  if (now_powered == was_powered_) return;
  was_powered_ = now_powered;
  if (now_powered) {
    RestorePresets();
  } else {
    StopStreaming();
  }
}

void SensorModel::RestorePresets() {
  registers_.fill(0);
  // Presets are stored without marking them written, so a timing register that has a preset must
  // still be programmed before the chip streams.
  written_.reset();
  // A page load under way is dropped; otherwise it would fill the window after the reset.
  otp_ready_.Stop();
  for (const RegisterPreset& preset : description_.presets) {
    registers_[preset.address & kAddressMask] = preset.value;
  }
  const OtpWindow& otp = description_.otp;
  if (otp.present()) SetValue(otp.ready, Value(otp.ready) | otp.ready_bit);
  SetTemperature(temperature_);
  OnReset();
}

// The OTP window.

void SensorModel::LoadOtpPage() {
  const OtpWindow& otp = description_.otp;
  SetValue(otp.ready, Value(otp.ready) & ~uint32_t{otp.ready_bit});
  // The page number is taken now, so a write to the page register during the load does not change
  // which page arrives.
  otp_loading_page_ = Value(otp.page);
  otp_ready_.Start(otp.load_time);
}

void SensorModel::OtpPageReady() {
  const OtpWindow& otp = description_.otp;
  // Page 2 starts at byte 128 of the image. Bytes past the image's end read 0, so a short or empty
  // image is allowed.
  const size_t first = size_t{otp_loading_page_} * OtpWindow::kPageSize;
  for (uint32_t i = 0; i < OtpWindow::kPageSize; ++i) {
    const size_t at = first + i;
    registers_[(otp.window + i) & kAddressMask] = at < otp_image_.size() ? otp_image_[at] : 0;
  }
  SetValue(otp.ready, Value(otp.ready) | otp.ready_bit);
}

// Streaming.

bool SensorModel::TimingSet() const {
  const TimingRegisters& t = description_.timing;
  const Register required[] = {t.frame_length, t.line_length,  t.x_output_size, t.y_output_size,
                               t.x_addr_start, t.y_addr_start, t.x_addr_end,    t.y_addr_end};
  auto set = [&](Register reg) { return !reg.present() || Written(reg); };
  return std::ranges::all_of(required, set) && std::ranges::all_of(t.binning_words, set) &&
         std::ranges::all_of(t.pll_words, set);
}

void SensorModel::CheckTimingSet() const {
  const TimingRegisters& t = description_.timing;
  const Register required[] = {t.frame_length, t.line_length,  t.x_output_size, t.y_output_size,
                               t.x_addr_start, t.y_addr_start, t.x_addr_end,    t.y_addr_end};
  auto check = [&](Register reg, const char* what) {
    if (reg.present() && !Written(reg)) {
      Fail("%s: streams with its %s register 0x%04X never written", description_.name, what,
           reg.address);
    }
  };
  for (const Register& reg : required) check(reg, "timing");
  for (const Register& reg : t.binning_words) check(reg, "binning");
  for (const Register& reg : t.pll_words) check(reg, "PLL");
}

void SensorModel::StartStreaming() {
  // Writing stream-on again while streaming neither restarts the frame count nor disturbs the
  // timers.
  if (streaming_) return;
  CheckTimingSet();
  streaming_ = true;
  frame_ = 0;
  frames_.clear();
  // No latch point has come before the first frame, so its length and exposure are taken from the
  // registers as they stand at stream-on.
  next_.frame_length = Value(description_.timing.frame_length);
  next_.exposure_lines = Value(description_.exposure.coarse_integration);
  next_latched_ = board_.now();
  held_ = false;
  // A follower's frames start on its leader's.
  if (!following()) frame_start_.Start(description_.start_delay);
}

void SensorModel::Resume() {
  stop_after_.reset();
  // A restart is needed only if FrameStart had held the stream, since otherwise the timer for the
  // next frame is still armed. A follower waits for its leader's next start instead.
  if (!std::exchange(held_, false) || !streaming_ || following()) return;
  frame_start_.Start(Duration::zero());
}

void SensorModel::LeadersFrameStart() {
  CheckPower();
  if (!following() || !powered() || unplugged_ || !TimingSet()) return;
  // A follower with its timing set begins to stream here, even without a stream-on write of its
  // own.
  if (!streaming_) StartStreaming();
  // Cancels a start still pending on its own timer, which would add a second frame beside the
  // leader's.
  frame_start_.Stop();
  FrameStart();
}

void SensorModel::StopStreaming() {
  if (!streaming_) return;
  streaming_ = false;
  held_ = false;
  frame_start_.Stop();
  latch_point_.Stop();
  // A frame cut short by the stop gives the sink no FrameEnded.
  frame_end_.Stop();
}

// Runs at each frame start, so a change of size, window, orientation or line length shows in the
// next frame without passing through the latch point.
void SensorModel::ReadGeometry() {
  const TimingRegisters& t = description_.timing;
  FrameGeometry& g = geometry_;
  g.width = Value(t.x_output_size);
  g.height = Value(t.y_output_size);
  g.x_start = Value(t.x_addr_start);
  g.y_start = Value(t.y_addr_start);
  g.x_end = Value(t.x_addr_end);
  g.y_end = Value(t.y_addr_end);
  g.binning = t.binning != nullptr ? t.binning(*this) : Binning{};
  const uint32_t orientation = Value(description_.orientation);
  g.mirror = (orientation & description_.mirror_bit) != 0;
  g.flip = (orientation & description_.flip_bit) != 0;
  g.line_length = Value(t.line_length);
  g.pixel_clock = t.pixel_clock(*this);
  // LinesTime divides by the pixel clock and BarValue by the width, so zeros have to be caught
  // here.
  if (g.pixel_clock == 0 || g.line_length == 0 || g.width == 0 || g.height == 0) {
    Fail("%s: streams with pixel clock %llu Hz, line length %u, output %u x %u", description_.name,
         static_cast<unsigned long long>(g.pixel_clock), g.line_length, g.width, g.height);
  }
  if (g.binning.horizontal == 0 || g.binning.vertical == 0) {
    Fail("%s: binning %u x %u is not modelled", description_.name, g.binning.horizontal,
         g.binning.vertical);
  }
}

Duration SensorModel::LinesTime(uint64_t lines) const {
  // The clock count times 1e9 can exceed 64 bits, hence the wide type. Half the divisor rounds to
  // the nearest nanosecond: 3000 lines of 5000 clocks at 450 MHz take 33,333,333 ns.
  const unsigned __int128 clocks = static_cast<unsigned __int128>(lines) * geometry_.line_length;
  return Duration(static_cast<int64_t>((clocks * 1'000'000'000 + geometry_.pixel_clock / 2) /
                                       geometry_.pixel_clock));
}

void SensorModel::FrameStart() {
  CheckPower();
  if (!streaming_) return;
  // With a limit of 3, frames 0 to 2 run and the fourth start is held. The chip still counts as
  // streaming, but no timer is armed until Resume or a leader's start.
  if (stop_after_ && frame_ >= *stop_after_) {
    held_ = true;
    return;
  }
  // Must come before the LinesTime calls, which use the line length and pixel clock read here.
  ReadGeometry();
  current_.frame_length = next_.frame_length;
  current_.exposure_lines = next_.exposure_lines;
  period_ = LinesTime(current_.frame_length);
  if (period_ <= Duration::zero()) Fail("%s: streams with frame length 0", description_.name);
  const uint32_t pattern =
      description_.pattern.mode.present() ? Value(description_.pattern.mode) : 0;
  // The gains and pattern entered here are provisional; LatchPoint overwrites them, so the record
  // at FrameStarted can differ from the one at FrameEnded.
  frames_.push_back({.frame = frame_++,
                     .start = board_.now(),
                     .frame_length = current_.frame_length,
                     .exposure_lines = current_.exposure_lines,
                     .analogue_code = Value(description_.exposure.analogue_code),
                     .digital_gain = DigitalGain(),
                     .pattern = pattern,
                     .latched = next_latched_});
  // Both times are capped at the period, so a frame length shorter than the output height or the
  // latch line does not push them past the next start.
  latch_point_.Start(std::min(LinesTime(description_.latch_line), period_));
  frame_end_.Start(std::min(LinesTime(geometry_.height), period_));
  if (!following()) frame_start_.Start(period_);
  if (sink_ != nullptr) sink_->FrameStarted(frames_.back());
  for (SensorModel* follower : followers_) follower->LeadersFrameStart();
}

void SensorModel::LatchPoint() {
  const ExposureRegisters& e = description_.exposure;
  // A coarse integration written before this line of frame n is exposed in frame n + 1, while a
  // gain written with it already applies to frame n, whose record is the last one.
  next_.frame_length = Value(description_.timing.frame_length);
  next_.exposure_lines = Value(e.coarse_integration);
  next_latched_ = board_.now();
  FrameRecord& frame = frames_.back();
  frame.analogue_code = Value(e.analogue_code);
  frame.digital_gain = DigitalGain();
  if (description_.pattern.mode.present()) frame.pattern = Value(description_.pattern.mode);
}

uint32_t SensorModel::DigitalGain() const {
  const ExposureRegisters& e = description_.exposure;
  // With a shift of 3, code 0x20 becomes 0x100, a gain of 1.0.
  return e.digital_gain.present() ? Value(e.digital_gain) << e.digital_gain_shift : 0x100;
}

void SensorModel::FrameEnd() {
  if (sink_ != nullptr) sink_->FrameEnded(frames_.back());
}

// Pixels.

uint32_t SensorModel::ArrayIndex(uint32_t index, uint32_t count, uint32_t start, uint32_t factor,
                                 bool reversed) {
  // With start 0 and factor 2, outputs 0, 1, 2, 3 read array indices 0, 1, 4, 5. Reversed with a
  // count of 8, output 0 reads index 13, so mirroring also swaps the colour order.
  const uint32_t unreversed = reversed ? count - 1 - index : index;
  // Binning keeps the Bayer phase: output sample 2k + p stands for array index start + 2k f + p.
  return start + (unreversed & ~1u) * factor + (unreversed & 1u);
}

SensorModel::Colour SensorModel::ColourAt(uint32_t column, uint32_t row) const {
  static constexpr Colour kBayer[2][2] = {{kRed, kGreenRed}, {kGreenBlue, kBlue}};
  return kBayer[row & 1][column & 1];
}

std::array<uint16_t, 4> SensorModel::ColourValues(const FrameRecord& frame) const {
  const PatternRegisters& p = description_.pattern;
  if (frame.pattern == p.solid_code && frame.pattern != 0) {
    // The order is red, green-red, green-blue, blue, since Sample indexes the result by Colour;
    // the register set lists blue before green-blue.
    return {static_cast<uint16_t>(Value(p.red) & kMaxSample),
            static_cast<uint16_t>(Value(p.green_red) & kMaxSample),
            static_cast<uint16_t>(Value(p.green_blue) & kMaxSample),
            static_cast<uint16_t>(Value(p.blue) & kMaxSample)};
  }
  // 1000 lines of 4500 clocks at 450 MHz are 10 ms; with an analogue gain of 1 and digital gain
  // 0x200 a light of 10 gives 200, and a pedestal of 64 makes it 264.
  const double exposure_ms = 1e3 * frame.exposure_lines * geometry_.line_length /
                             static_cast<double>(geometry_.pixel_clock);
  const double analogue = description_.exposure.analogue_gain != nullptr
                              ? description_.exposure.analogue_gain(frame.analogue_code)
                              : 1.0;
  const double gain = exposure_ms * analogue * (frame.digital_gain / 256.0);
  const double light[4] = {scene_.red, scene_.green, scene_.green, scene_.blue};
  std::array<uint16_t, 4> values{};
  for (size_t c = 0; c < values.size(); ++c) {
    const double value = std::round(description_.black_level + light[c] * gain);
    values[c] = static_cast<uint16_t>(std::clamp(value, 0.0, double{kMaxSample}));
  }
  return values;
}

uint16_t SensorModel::BarValue(Colour colour, uint32_t column) const {
  // Undoing the mirror makes the bars reverse with the picture: column 0 of a mirrored frame lies
  // in the black bar.
  const uint32_t unreversed = geometry_.mirror ? geometry_.width - 1 - column : column;
  // In a width of 4000, column 500 falls in bar 1, yellow, where red and green samples are full
  // and blue ones 0. The 64-bit product cannot overflow, and the index stays below 8 for a column
  // inside the width.
  const uint8_t components = kBarComponents[uint64_t{unreversed} * kBars / geometry_.width];
  const uint8_t bit = colour == kRed ? kRedBit : colour == kBlue ? kBlueBit : kGreenBit;
  return (components & bit) != 0 ? kMaxSample : 0;
}

uint16_t SensorModel::Sample(const FrameRecord& frame, uint32_t column, uint32_t row) const {
  const FrameGeometry& g = geometry_;
  if (pixel_scene_ != nullptr && frame.pattern == 0) {
    // One sample costs a whole rendered line, as the scene answers by line. A column past the
    // width throws from at().
    std::vector<uint16_t> line(g.width);
    pixel_scene_->RenderLine(ExposureOf(frame), g.width, g.height, row, line);
    return line.at(column);
  }
  const Colour colour =
      ColourAt(ArrayIndex(column, g.width, g.x_start, g.binning.horizontal, g.mirror),
               ArrayIndex(row, g.height, g.y_start, g.binning.vertical, g.flip));
  if (frame.pattern != 0 && frame.pattern == description_.pattern.bars_code) {
    return BarValue(colour, column);
  }
  return ColourValues(frame)[colour];
}

FrameExposure SensorModel::ExposureOf(const FrameRecord& frame) const {
  return {.frame = frame.frame,
          .integration_clocks = uint64_t{frame.exposure_lines} * geometry_.line_length,
          .analogue_code = frame.analogue_code,
          .digital_gain = frame.digital_gain};
}

void SensorModel::Render(const FrameRecord& frame, std::span<uint16_t> samples,
                         size_t stride) const {
  const FrameGeometry& g = geometry_;
  const PatternRegisters& p = description_.pattern;
  if (frame.pattern != 0 && frame.pattern != p.solid_code && frame.pattern != p.bars_code) {
    Fail("%s: test pattern %u is not modelled", description_.name, frame.pattern);
  }
  // The last line needs no padding: 3 lines of 4 samples at stride 6 need 16 samples, not 18. The
  // zero height is tested first because height - 1 would wrap.
  if (g.height == 0 || samples.size() < (g.height - 1) * stride + g.width) {
    Fail("%s: a frame of %u x %u does not fit %zu samples", description_.name, g.width, g.height,
         samples.size());
  }
  if (pixel_scene_ != nullptr && frame.pattern == 0) {
    pixel_scene_->RenderFrame(ExposureOf(frame), g.width, g.height, samples, stride);
    return;
  }
  // A line depends only on the parity of its array row: make both once, then copy.
  std::array<std::vector<uint16_t>, 2> lines;
  for (uint32_t parity = 0; parity < 2; ++parity) {
    std::vector<uint16_t>& line = lines[parity];
    line.resize(g.width);
    for (uint32_t column = 0; column < g.width; ++column) {
      // A frame of one line has no row 1, and asking for it with the flip set would wrap the index
      // in ArrayIndex, so row 0 is used twice.
      line[column] = Sample(frame, column, parity == 0 ? 0 : (g.height > 1 ? 1 : 0));
    }
  }
  for (uint32_t row = 0; row < g.height; ++row) {
    const std::vector<uint16_t>& line = lines[row & 1];
    // Copies only the width, so padding between lines keeps what the caller had there.
    std::memcpy(samples.data() + row * stride, line.data(), g.width * sizeof(uint16_t));
  }
}

}  // namespace rig::camera::sensors
