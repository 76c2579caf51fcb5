// The image sensor as its I2C bus and its link see it, common to every chip model: a register file
// behind a two-byte address that answers only while its rails are on, with the chip's presets
// (identity) after power-up and software reset, an OTP window over a scenario's image, and a
// frame clock that runs while the mode-select bit is set.
//
// Streaming with a timing register (frame and line length, size, window, binning, PLL words)
// never written since power-up fails the run. At each frame start the model reads them through
// the chip's description:
// period = frame length x line length / pixel clock. The latch rule: a write before the latch line
// of frame n sets exposure and frame length from frame n + 1, the gains from frame n. Each frame is
// logged and, when a sink is connected, announced at its start and end; its pixels are rendered on
// request.
//
// Model choices: a test pattern is exact (colour bars: eight equal bars over the window's width,
// white, yellow, cyan, green, magenta, red, blue, black, each component 1023 or 0); else a sample
// is black level + scene x exposure x analogue gain x digital gain, rounded and clipped to 10
// bits. Samples are in read-out order: mirroring reverses a line, flipping the order of lines,
// and a sample's colour is that of its place in the array, Bayer RGGB at the array origin. A frame
// ends when its last output line is read, output height x line time after its start.
//
// A pixel scene (pixel_scene.h), when one is set, gives each sample from the frame's latched
// exposure in place of the uniform light.
//
// Synchronised streaming: a chip that leads others starts a frame of each follower at each of its
// own frame starts, for as long as the follower's chip model says that it takes its frame starts
// from outside (its sync-mode register); such a follower runs no frame clock of its own.
//
// Every byte written or read over the bus is logged. The plain face: a scenario stalls or unplugs
// the chip, sets its temperature and scene, and spoils the next byte read or a byte received.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/timer.h"
#include "rig/devices/buses/slave.h"
#include "rig/devices/camera/sensors/base/pixel_scene.h"
#include "rig/devices/camera/sensors/base/sensor_description.h"

namespace rig::camera::sensors {

/// What one frame was made of: the registers as latched for it.
struct FrameRecord {
  uint64_t frame;  ///< From 0 at each start of streaming.
  Time start;
  uint32_t frame_length;
  uint32_t exposure_lines;
  uint32_t analogue_code;
  uint32_t digital_gain;  ///< 8.8.
  uint32_t pattern;       ///< The pattern mode, 0 for the scene.
  /// When this frame's exposure and frame length were taken: the latch line of the frame before,
  /// or the start of streaming for the first frame.
  Time latched;
};

/// One byte written over the bus.
struct RegisterWrite {
  Time at;
  uint32_t address;
  uint8_t value;
};
/// One byte read over the bus, as answered.
using RegisterRead = RegisterWrite;

/// How a frame is read out, from the timing registers at its start.
struct FrameGeometry {
  uint32_t width, height;
  uint32_t x_start, y_start, x_end, y_end;
  Binning binning;
  bool mirror, flip;
  uint32_t line_length;
  uint64_t pixel_clock;  ///< Hz.
};

/// Light reaching the array, in 10-bit counts a millisecond of exposure at 1.0x gain, per colour.
struct Scene {
  double red = 0, green = 0, blue = 0;
};

/// Hears the frames of a streaming chip; the frame feed is one.
class FrameSink {
 public:
  virtual void FrameStarted(const FrameRecord& frame) = 0;
  virtual void FrameEnded(const FrameRecord& frame) = 0;

 protected:
  ~FrameSink() = default;
};

/// Sees every register access of the chip first and takes those of its AUX window and link
/// registers; the LPDP AUX bridge is one.
class AuxPort {
 public:
  /// The byte at `address` when the port answers it.
  virtual std::optional<uint8_t> AuxRead(uint32_t address) = 0;
  /// Whether the port took the write; the chip stores it otherwise.
  virtual bool AuxWrite(uint32_t address, uint8_t value) = 0;

 protected:
  ~AuxPort() = default;
};

class SensorModel : public I2cRegisterChip {
 public:
  SensorModel(Board& board, const SensorDescription& description);
  SensorModel(const SensorModel&) = delete;
  SensorModel& operator=(const SensorModel&) = delete;
  ~SensorModel() override;

  const SensorDescription& description() const { return description_; }
  /// A register byte, as the chip holds it; for presets that a chip model adds.
  uint8_t& operator[](uint32_t address) { return registers_[address & kAddressMask]; }

  // Registers, for the description's decodes and for chip models. No side effects.

  uint32_t Value(Register reg) const;
  /// As the chip itself sets it.
  void SetValue(Register reg, uint32_t value);
  /// Whether every byte of `reg` was written over the bus since power-up.
  bool Written(Register reg) const;
  /// Every byte written over the bus, in order, AUX window included.
  const std::vector<RegisterWrite>& writes() const { return writes_; }
  void ClearWrites() { writes_.clear(); }
  /// Every byte read over the bus, in order, AUX window included.
  const std::vector<RegisterRead>& reads() const { return reads_; }

  // Power. Placement ties the chip to its rails; without, it is always powered.

  void PowerFrom(std::function<bool()> rails_on) { rails_on_ = std::move(rails_on); }
  bool powered() const { return !rails_on_ || rails_on_(); }
  /// A rail switched: the chip loses its state when its rails go, and starts afresh when they
  /// come back.
  void PowerChanged() { CheckPower(); }

  // The plain face.

  /// Refuses its address for `span`, as a chip busy with itself.
  void Stall(Duration span);
  /// Gone from the bus until Plug: it answers nothing and stops streaming.
  void Unplug();
  void Plug() { unplugged_ = false; }
  void SetTemperature(double celsius);
  /// The next byte read is answered inverted.
  void SpoilNextRead() { spoil_next_read_ = true; }
  void SetScene(Scene scene) { scene_ = scene; }
  /// Renders `scene` in place of the uniform light; null goes back to the light.
  void SetPixelScene(const PixelScene* scene) { pixel_scene_ = scene; }
  /// `frame`'s exposure as a pixel scene takes it.
  FrameExposure ExposureOf(const FrameRecord& frame) const;
  /// The byte received `after` bytes from now (0: the next) lands with `mask` flipped.
  void FlipReceivedByte(unsigned after = 0, uint8_t mask = 0x01);
  /// What the OTP window reads, page p at p x 64; bytes past the image read 0.
  void SetOtpImage(std::vector<uint8_t> image) { otp_image_ = std::move(image); }

  // Streaming.

  bool streaming() const { return streaming_; }
  /// Streaming stays on, but after `frames` frames of this stream (records 0 to frames - 1) no
  /// frame starts until Resume: the sensor's output stops as a stalled chip's does.
  void StopAfter(uint64_t frames) { stop_after_ = frames; }
  /// Frames start again, the next one at once.
  void Resume();
  /// Whether the chip streams but holds its frames back (StopAfter reached).
  bool held() const { return held_; }
  void ConnectFrames(FrameSink* sink) { sink_ = sink; }
  void ConnectAux(AuxPort* port) { aux_ = port; }
  const std::vector<FrameRecord>& frames() const { return frames_; }
  /// `follower` starts a frame at each frame start of this chip while it follows.
  void Lead(SensorModel& follower) {
    followers_.push_back(&follower);
    follower.led_ = true;
  }
  /// Whether frames start on the leading chip's rather than on this chip's own clock.
  bool following() const { return led_ && FollowsFrameStarts(); }
  /// Of the frame in progress, or the last one.
  const FrameGeometry& geometry() const { return geometry_; }
  Duration period() const { return period_; }
  /// The coarse integration the next frame takes, as the frame in progress latched it at its
  /// latch line (before that line, what the frame before latched).
  uint32_t next_exposure_lines() const { return next_.exposure_lines; }
  /// The samples of `frame`, geometry().height lines of geometry().width, in read-out order,
  /// each line `stride` samples after the one before.
  void Render(const FrameRecord& frame, std::span<uint16_t> samples, size_t stride) const;
  /// The value of one sample, as Render gives it.
  uint16_t Sample(const FrameRecord& frame, uint32_t column, uint32_t row) const;

  bool Start(bool read) override;
  bool Write(uint8_t byte) override;
  uint8_t Read() override;

 protected:
  uint8_t ReadRegister(uint32_t address) override;
  void WriteRegister(uint32_t address, uint8_t value) override;
  /// After the presets are restored, at power-up and software reset.
  virtual void OnReset() {}
  Board& board() { return board_; }
  /// Where the chip's frames are announced; null when nothing listens. For a chip that times its
  /// frames itself.
  FrameSink* frame_sink() const { return sink_; }
  /// For a chip that streams by a command of its own rather than the mode-select bit.
  void StartStreaming();
  void StopStreaming();
  /// Whether the chip's sync mode takes its frame starts from outside now; a chip model with a
  /// sync-mode register answers.
  virtual bool FollowsFrameStarts() const { return false; }
  /// Whether every timing register that streaming needs has been written.
  bool TimingSet() const;

 private:
  static constexpr uint32_t kAddressMask = 0xFFFF;
  enum Colour : uint8_t { kRed, kGreenRed, kGreenBlue, kBlue };

  struct Latched {
    uint32_t frame_length = 0, exposure_lines = 0;
    uint32_t analogue_code = 0, digital_gain = 0x100;
  };

  void RestorePresets();
  void CheckPower();
  void FrameStart();
  /// The leading chip starts a frame.
  void LeadersFrameStart();
  void LatchPoint();
  /// The digital gain register as 8.8.
  uint32_t DigitalGain() const;
  void FrameEnd();
  void ReadGeometry();
  void CheckTimingSet() const;
  void LoadOtpPage();
  void OtpPageReady();
  /// How long `lines` lines of the current geometry take, to the nearest ns.
  Duration LinesTime(uint64_t lines) const;
  /// The array column or row of output sample `index` along one axis.
  static uint32_t ArrayIndex(uint32_t index, uint32_t count, uint32_t start, uint32_t factor,
                             bool reversed);
  Colour ColourAt(uint32_t column, uint32_t row) const;
  /// The four values of a frame whose samples depend on their colour alone.
  std::array<uint16_t, 4> ColourValues(const FrameRecord& frame) const;
  uint16_t BarValue(Colour colour, uint32_t column) const;

  Board& board_;
  const SensorDescription& description_;
  std::function<bool()> rails_on_;
  bool was_powered_ = false;
  std::array<uint8_t, kAddressMask + 1> registers_{};
  std::bitset<kAddressMask + 1> written_;  ///< Over the bus, since power-up or reset.
  bool unplugged_ = false;
  Time stalled_until_{};
  bool spoil_next_read_ = false;
  double temperature_ = 25.0;
  unsigned flip_after_ = 0;
  uint8_t flip_mask_ = 0;
  Scene scene_;
  std::vector<uint8_t> otp_image_;
  uint32_t otp_loading_page_ = 0;  ///< Taken from the page register at the trigger.
  FrameSink* sink_ = nullptr;
  AuxPort* aux_ = nullptr;
  const PixelScene* pixel_scene_ = nullptr;
  std::vector<SensorModel*> followers_;
  bool led_ = false;  ///< Another chip leads this one.

  bool streaming_ = false;
  uint64_t frame_ = 0;
  FrameGeometry geometry_{};
  Duration period_{};
  Latched next_;     ///< Taken at frame n's latch line for frame n + 1.
  Latched current_;  ///< Of the frame in progress.
  Time next_latched_{};
  std::optional<uint64_t> stop_after_;
  bool held_ = false;
  std::vector<FrameRecord> frames_;
  std::vector<RegisterWrite> writes_;
  std::vector<RegisterRead> reads_;
  Timer frame_start_;
  Timer latch_point_;
  Timer frame_end_;
  Timer otp_ready_;
};

/// Binning where bit 0 of `kEnable` bins and `kFactors` holds horizontal << 4 | vertical.
template <Register kEnable, Register kFactors>
Binning FactorBinning(const SensorModel& chip) {
  if ((chip.Value(kEnable) & 1) == 0) return {};
  const uint32_t factors = chip.Value(kFactors);
  return {.horizontal = factors >> 4, .vertical = factors & 0xF};
}

/// The pixel clock of a chip with a pre-PLL divider, a multiplier and pixel and system dividers:
/// input / pre-divider x multiplier / pixel divider / system divider, 0 for a zero divider.
inline uint64_t DividedPixelClock(const SensorModel& chip, uint64_t input, Register pre,
                                  Register multiplier, Register pixel, Register system) {
  const uint32_t p = chip.Value(pre), px = chip.Value(pixel), sys = chip.Value(system);
  if (p == 0 || px == 0 || sys == 0) return 0;
  return input * chip.Value(multiplier) / p / px / sys;
}

}  // namespace rig::camera::sensors
