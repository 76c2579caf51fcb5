// The CT724's life cycle, properties, enable and timing, and the conversion of each result.
#include "zizov/light/CT724.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/bits.h"
#include "base/wire.h"
#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/SPU/service/descriptor.h"
#include "zizov/SPU/service/log.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/aopfw/services.h"

namespace light {
namespace {

namespace property = spu::light::property;
namespace board = spu::light::board;

namespace reg = spu::light::reg;
namespace enable = spu::light::enable;
namespace status = spu::light::status;
namespace zero_offset = spu::light::zero_offset;
using spu::light::kFamily;
using spu::light::kFamilyMask;
constexpr uint32_t kStep = 2780;  ///< µs of one integration step.
// 256 steps of 2,780 µs.
constexpr uint32_t kLongestCoded = 711'680;
constexpr base::Micros kPostSaturation{100'000}, kZeroOffsetDelay{5'000};
constexpr uint32_t kVerbose = 6;
constexpr uint32_t kReportType = 196;

constexpr uint8_t kDescriptor[] = {0x06, 0x00, 0xFF, 0x0A, 0x04, 0x00, 0xA1, 0x01, 0x15, 0x00,
                                   0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x4B, 0x81, 0x00, 0xC0};

// Needs at least three bytes; the result is at most 0xFFFFFF.
uint32_t Be24(std::span<const std::byte> b) {
  return std::to_integer<uint32_t>(b[0]) << 16 | std::to_integer<uint32_t>(b[1]) << 8 |
         std::to_integer<uint32_t>(b[2]);
}

}  // namespace

// The base class keeps a reference to the device, so the device is made in static storage before
// the base is built. `sequences_` is a member of this class and can be attached only in the body,
// once it exists.
CT724::CT724()
    : ALSAOPDriver(*spu::MakeStatic<KQSMBScmDevice, spu::io_device::kLight>(
          board::kScm, board::kAddress, board::kDirectChannel, board::kProgramChannel,
          board::kInterruptPin)) {
  device_.attachSequences(sequences_);
}

// The code is 256 less the number of whole steps, so a longer time has a smaller code: 100,000 µs
// holds 35 steps and gives 221. Long intervals end at code 1, which is 255 steps.
uint8_t CT724::IntegrationCode(uint32_t interval) {
  if (interval >= kLongestCoded) return 1;
  return static_cast<uint8_t>((256 - interval / kStep) % 256);
}

// The inverse of IntegrationCode: flipping the bits and adding 1 gives 256 less the code. Code 221
// gives 35 steps, or 97,300 µs, so the time is that of the whole steps and not the interval asked
// for.
uint32_t CT724::integrationTime() const { return ((integration_code_ ^ 0xFFu) + 1) * kStep; }

spu::Status CT724::init(RunLoop& loop) {
  SPU_INFO("CT724::Init");
  const Status status = ALSAOPDriver::init(loop);
  SPU_INFO("%s: result = 0x%x\n", "init", status);
  return status;
}

// A failed read and a part of another family give the same answer, kUnsupported; the bus error
// itself is not passed on.
spu::Status CT724::probe(RunLoop&, uint16_t&) {
  SPU_INFO("CT724::Probe");
  std::array<std::byte, 1> part{};
  const Status status = device_.readRegister(reg::kPart, part);
  const bool found =
      status == spu::kOk && (std::to_integer<uint8_t>(part[0]) & kFamilyMask) == kFamily;
  SPU_INFO("%s device %sfound.", "CT724", found ? "" : "NOT ");
  if (found) {
    SPU_INFO("Found a Gorvale ALS device");
    return status;
  }
  if (log_level_ > kVerbose) SPU_INFO("This is NOT a Gorvale ALS device, making probe fail");
  return spu::kUnsupported;
}

// Brings the chip up with default settings, reads its constants and its id, and leaves it
// disabled. After that a report interval or a wake hint starts it.
spu::Status CT724::start(RunLoop& loop) {
  SPU_INFO("CT724::Start");
  // systemReady attaches the wake source to this loop, so it has to be set here first.
  loop_ = &loop;
  data_ready_.init<&CT724::HandleDataReady>(this);
  data_ready_.attach(loop);
  // Precedes the first enableSensor(true), which enables the sequence installed here.
  InstallProgram();
  gain_index_ = calibration_gain_ = 8;
  gain_code_ = gain_index_;
  // 36 steps, or 100,080 µs.
  integration_code_ = 220;
  lowest_gain_ = 0;
  // In µs, as are the intervals compared with it; loading a calibration replaces it.
  reference_ = 250'000;
  lux_factor_ = 1;
  override_ = {};
  override_on_ = {};
  boost_ = {};
  (void)device_.writeRegister(reg::kSetupA, std::array{std::byte{4}});
  (void)device_.writeRegister(reg::kSetupB, std::array{std::byte{6}});
  // Both constants arrive high byte first. If a read fails, the member keeps its earlier value and
  // the start goes on.
  std::array<std::byte, 2> word{};
  if (device_.readRegister(reg::kTemperatureGain, word) == spu::kOk)
    temperature_gain_ = *base::Load<base::Be<uint16_t>>(word);
  else
    SPU_ERROR("Unable to read kRegCHTGain");
  if (device_.readRegister(reg::kTemperatureOffset, word) == spu::kOk)
    temperature_offset_ = *base::Load<base::Be<uint16_t>>(word);
  else
    SPU_ERROR("Unable to read kRegCHTOffset");
  SPU_INFO("CHTOFFSET: %d", temperature_offset_);
  // Both timers are attached before the sensor is first enabled, since handling a sample can arm
  // them.
  post_saturation_.init<&CT724::ReEnable>(this);
  post_saturation_.attach(loop);
  zero_offset_.init<&CT724::ReadZeroOffsets>(this);
  zero_offset_.attach(loop);

  // The id is read while the sensor is on. The loop ends at the first value that is not 0 or after
  // 20 reads, and failed reads count as attempts.
  enableSensor(true);
  SPU_INFO("CT724::Sensor has been enabled");
  uint32_t chip_id = 0;
  int attempt = 0;
  while (attempt < 20 && chip_id == 0) {
    ++attempt;
    std::array<std::byte, 4> id{};
    if (device_.readRegister(reg::kChipId, id) == spu::kOk) std::memcpy(&chip_id, id.data(), 4);
  }
  if (chip_id != 0)
    SPU_INFO("CT724: Got a non-zero ChipID value %x after %d attempt(s)", chip_id, attempt);
  else
    SPU_INFO("CT724: ChipID is still 0");
  // An id that stayed 0 is recorded as it is and does not fail the start.
  setIdentity(chip_id, "Gorvale", "CT724", "0");
  enableSensor(false);
  (void)device_.writeRegister(reg::kClear, std::array{std::byte{0}});
  (void)device_.writeRegister(reg::kClear, std::array{std::byte{0}});
  started_ = 1;
  channels_ = kChannels;
  return spu::kOk;
}

spu::Status CT724::getReportDescriptor(Reply& reply) {
  return reply.SetBytes(std::as_bytes(std::span(kDescriptor)));
}

spu::Status CT724::getProperty(uint32_t key, Reply& reply, Context context) {
  SPU_INFO("CT724::GetProperty key=0x%x", key);
  return ALSAOPDriver::getProperty(key, reply, context);
}

// Takes the chip's own keys first, then the range of per-channel override values, and hands the
// rest to the base class. Settings that live in chip registers reach a running sensor through
// applyGain or another enableSensor(true).
spu::Status CT724::setProperty(uint32_t key, Bytes data, Context context) {
  if (data.empty()) return spu::kBadArgument;
  const auto byte = std::to_integer<uint8_t>(data[0]);
  auto on_off = [](bool on) { return on ? "on" : "off"; };
  switch (key) {
    case property::kGain: {
      // A mask of gains, of which the highest set bit below kGains wins: 0x12 has bits 1 and 4 and
      // selects index 4. A mask without such a bit selects index 0.
      const std::optional<uint32_t> mask = base::Load<uint32_t>(data);
      if (!mask) return spu::kBadArgument;
      gain_index_ = 0;
      for (uint8_t k = 0; k < kGains; ++k) {
        if ((*mask >> k & 1) != 0) gain_index_ = k;
      }
      if (enabled_) {
        applyGain();
      } else {
        // With the sensor off nothing is written yet: the next enableSensor(true) sends this code.
        gain_code_ = gain_index_;
      }
      return spu::kOk;
    }
    case property::kTestMode:
      test_mode_ = byte;
      // Makes the current gain the reference, so that the gain ratio in Convert becomes 1. This
      // happens when the mode is turned off as well as on.
      calibration_gain_ = gain_index_;
      SPU_INFO("test mode turned %s \n", on_off(test_mode_ != 0));
      return spu::kOk;
    case property::kHostMode:
      SPU_INFO("%s: AP requested mode %d, current = %d", "setProperty", byte, host_mode_);
      host_mode_ = byte;
      return spu::kOk;
    case property::kAutomaticGain:
      automatic_gain_ = byte != 0;
      return spu::kOk;
    case property::kOverride:
      // Switches the override for all channels together; the values themselves come through the
      // keys after this switch.
      override_on_.fill(byte != 0);
      SPU_INFO("%s: channel override turned %s \n", "setProperty", on_off(byte != 0));
      return spu::kOk;
    case property::kSync:
    case property::kEnableOption:
      (key == property::kSync ? sync_ : enable_option_) = byte != 0;
      if (key == property::kSync) SPU_INFO("SYNC mode turned %s \n", on_off(sync_));
      // The two flags are bits of the enable register, so a running sensor needs that register
      // written again.
      if (enabled_) enableSensor(true);
      return spu::kOk;
    case property::kZeroOffsets:
      zero_offsets_on_ = byte != 0;
      SPU_INFO("AZ offsets reporting turned %s \n", on_off(zero_offsets_on_));
      return spu::kOk;
    case property::kRegister35:
      return device_.writeRegister(reg::kSpare, std::array{std::byte{byte}});
    default:
      break;
  }
  // One key for each channel, in channel order. The values take effect only while the override is
  // on.
  if (key >= property::kFirstOverride && key < property::kFirstOverride + kChannels) {
    const size_t channel = key - property::kFirstOverride;
    if (data.size() < 2) return spu::kBadArgument;
    if (channel == 0 && data.size() >= 4) {
      // Channel 0's value is written as 32 bits, over the first two entries.
      override_[0] = *base::Load<uint16_t>(data, 0);
      override_[1] = *base::Load<uint16_t>(data, 2);
    } else {
      override_[channel] = *base::Load<uint16_t>(data);
    }
    return spu::kOk;
  }
  return ALSAOPDriver::setProperty(key, data, context);
}

// Turning on sends the stored integration and gain codes again, so a caller changes the members
// and then enables. Turning off writes the enable register alone and keeps the codes for the next
// time.
void CT724::enableSensor(bool on) {
  if (!on) {
    (void)device_.writeRegister(reg::kEnable, std::array{std::byte{0}});
    enabled_ = false;
    return;
  }
  uint8_t value = enable::kOn;
  if (sync_) value |= enable::kSync;
  if (enable_option_) value |= enable::kOption;
  // Integration, gain and enable in one transaction, in that order.
  (void)device_.appendRegisterWrite(reg::kIntegration, std::array{std::byte{integration_code_}});
  (void)device_.appendRegisterWrite(reg::kGain, std::array{std::byte{gain_code_}});
  (void)device_.appendRegisterWrite(reg::kEnable, std::array{std::byte{value}});
  (void)device_.runWriteSequence();
  SPU_INFO("enable sensor: _enableReg=0x%x _integTimeReg=0x%x, _analogGainReg=0x%x", value,
           integration_code_, gain_code_);
  enabled_ = true;
  device_.enableSequence();
}

// Ends the pause that HandleSample begins on saturation. The sensor resumes with the codes stored
// by then, including a gain lowered in the meantime.
void CT724::ReEnable() {
  SPU_INFO("CT724::postSaturationReenablingTimerCallback");
  enableSensor(true);
}

// An interval of 0 turns the sensor off and ends the wake-hint mode. Another interval is passed
// over while a wake hint is being served, or when the sensor already runs with the same code: at
// code 221, a request for 100,000 µs changes nothing, so the current integration is not
// interrupted.
void CT724::setReportIntervalProperty(uint32_t interval) {
  if (interval != 0 &&
      (wake_hint_mode_ || (enabled_ && IntegrationCode(interval) == integration_code_)))
    return;
  if (interval != 0) {
    setReportInterval(interval);
    return;
  }
  enableSensor(false);
  wake_hint_mode_ = false;
}

void CT724::setReportInterval(uint32_t interval) {
  SPU_INFO("CT724::SetALSReportInterval to %u us", interval);
  SPU_INFO("setting report interval %u us \n", interval);
  // Stopped first, so that no integration runs across the change of settings; the last line starts
  // it again with the new codes.
  enableSensor(false);
  // The boost belonged to the old interval; the new one starts from its plain integration time.
  boost_index_ = 0;
  interval_ = interval;
  integration_code_ = IntegrationCode(interval);
  // Test mode keeps the gain that was set by hand. So does a sensor without calibration, which has
  // no gains to choose from.
  if (test_mode_ != 0) {
    boost_count_ = 2;
  } else if (calibrated_) {
    if (interval == 0) {
      host_mode_ = 0;
    } else if (interval >= reference_) {
      host_mode_ = 3;
      gain_index_ = calibration_.slow_gain;
      boost_count_ = 2;
    } else if (interval < uint32_t{calibration_.fast_ms} * 1000) {
      host_mode_ = 1;
      gain_index_ = calibration_.fast_gain;
      boost_count_ = 0;
      // Keeps the integration at 35 steps, or 97,300 µs, for short intervals: 50,000 µs would
      // otherwise give 17 steps and code 239.
      if (interval < 100'000) integration_code_ = 221;
    } else {
      host_mode_ = 2;
      gain_index_ = calibration_.medium_gain;
      boost_count_ = 1;
    }
    gain_code_ = gain_index_;
  }
  // Comes after the choice of gain, on which the low threshold depends.
  UpdateThresholds();
  SPU_INFO("_integTimeReg = 0x%x", integration_code_);
  enableSensor(true);
}

// The low threshold is 400 at the calibration gain or above it. Below, it is 1,600 for each index
// of distance, up to 12,800: gain 5 with calibration gain 8 gives 4,800.
void CT724::UpdateThresholds() {
  low_threshold_ = 400;
  if (gain_index_ < calibration_gain_)
    low_threshold_ = std::min<uint32_t>(1600u * (calibration_gain_ - gain_index_), 12'800);
  SPU_INFO("high threshold=%d, low threshold=%d \n", static_cast<int>(kHighThreshold),
           static_cast<int>(low_threshold_));
}

void CT724::applyGain() { ApplyGain(true); }

// Moves the index into the gain register with the sensor stopped. With `enable_after` false the
// sensor stays off, the new gain already written.
void CT724::ApplyGain(bool enable_after) {
  UpdateThresholds();
  enableSensor(false);
  gain_code_ = gain_index_;
  SPU_INFO("setting gain %d register 0x%x", gain_index_, gain_code_);
  (void)device_.writeRegister(reg::kGain, std::array{std::byte{gain_code_}});
  if (enable_after) enableSensor(true);
}

// Stretches the integration beyond the interval by the current boost factor. With a reference of
// 250 ms the factors are 1, 1.9 and 2.8, so an interval of 250,000 µs at index 1 becomes 475,000
// µs: 170 steps, code 86.
void CT724::ApplyIntegrationTime(bool enable_after) {
  enableSensor(false);
  const auto boosted = static_cast<uint32_t>(boost_[boost_index_] * static_cast<float>(interval_));
  integration_code_ = IntegrationCode(boosted);
  SPU_INFO("Update integration time %d", static_cast<int>(boosted));
  if (enable_after) enableSensor(true);
}

// The checks all come before the first assignment, so a rejected payload leaves the calibration in
// use untouched.
spu::Status CT724::loadCalibration(Bytes data) {
  SPU_INFO("CT724::LoadALSCalibrationData");
  const std::optional<spu::light::Calibration> loaded =
      spu::LoadExactly<spu::light::Calibration>(data);
  if (!loaded) {
    SPU_ERROR("%s: Unexpected calibration data size %d.", "loadALSCalibrationData",
              static_cast<int>(data.size()));
    return spu::kError;
  }
  const spu::light::Calibration& c = *loaded;
  if (c.channels != kChannels) {
    SPU_ERROR("%s: Unexpected number of channels (%d) in calibration data.",
              "loadALSCalibrationData", c.channels);
    return spu::kError;
  }
  // Gain indices past the table and a reference time of 0 would index and divide out of range.
  if (c.slow_gain >= kGains || c.medium_gain >= kGains || c.fast_gain >= kGains ||
      c.reference_ms == 0)
    return spu::kError;
  calibration_ = c;
  for (size_t i = 0; i < kChannels; ++i) {
    lux_coefficient_[i] = c.lux[i];
    colour_coefficient_[i] = c.colour[i];
    SPU_INFO("%s: _channelCoefficients[%d]=%d/1000 _CCTCoeffients[%d]=%d/1000",
             "loadALSCalibrationData", static_cast<int>(i),
             static_cast<int>(lux_coefficient_[i] * 1000), static_cast<int>(i),
             static_cast<int>(colour_coefficient_[i] * 1000));
  }
  // A wake interval that is not shorter than the fast limit is replaced by half that limit, so
  // that a wake falls in the fast range: with a limit of 100 ms, 120 becomes 50.
  const uint32_t wake_ms = c.wake_ms >= c.fast_ms ? c.fast_ms / 2u : uint32_t{c.wake_ms};
  wake_interval_ = wake_ms * 1000;
  // Fixed point in which 16,384 stands for 1, as in the gain steps below.
  lux_factor_ = static_cast<float>(c.lux_factor) / 16384;
  SPU_INFO("%s: _fudgeFactor=%d/1000", "loadALSCalibrationData",
           static_cast<int>(lux_factor_ * 1000));
  for (size_t i = 0; i < kChannels; ++i) {
    offset_[i] = static_cast<float>(c.channel[i].offset) / 256;
    // Each entry is the product of the steps up to that gain, relative to gain 0: steps of 32,768
    // and 32,768 give 1, 2 and 4. Convert uses ratios of two entries, so the base cancels out.
    scale_[i][0] = 1;
    for (size_t k = 0; k + 1 < kGains; ++k) {
      scale_[i][k + 1] = scale_[i][k] * static_cast<float>(c.channel[i].step[k]) / 16384;
      SPU_INFO("%s: Gain[%d->%d] scale factor channel[%d]: %d/1000", "loadALSCalibrationData",
               static_cast<int>(k), static_cast<int>(k + 1), static_cast<int>(i),
               static_cast<int>(scale_[i][k + 1] * 1000));
    }
  }
  offsets_on_ = true;
  SPU_INFO(
      "%s: Channel offset compensation enabled: CH0=%d/255 CH1=%d/255 CH2=%d/255 CH3=%d/255 "
      "CH4=%d/255 CH5=%d/255",
      "loadALSCalibrationData", c.channel[0].offset.get(), c.channel[1].offset.get(),
      c.channel[2].offset.get(), c.channel[3].offset.get(), c.channel[4].offset.get(), 0);
  const float reference_ms = c.reference_ms;
  // Factors on the interval, from none to the one that stretches the reference time to 700 ms,
  // with the middle one halfway between.
  boost_ = {1.0f, 1 + (700 / reference_ms - 1) / 2, 700 / reference_ms};
  reference_ = uint32_t{c.reference_ms} * 1000;
  calibrated_ = true;
  automatic_gain_ = true;
  // Convert refers counts to this gain and to the reference time, whatever settings they were
  // measured with.
  calibration_gain_ = c.slow_gain;
  SPU_INFO("%s: ALS sensor is calibrated \n", "loadALSCalibrationData");
  return spu::kOk;
}

// Acts only on a calibrated sensor that is idle; a hint during an earlier wake or normal running
// is ignored.
void CT724::wake() {
  SPU_INFO("ALS WAKEUP _powerON = %d, _wakeHintMode = %d", enabled_, wake_hint_mode_);
  if (!calibrated_ || wake_hint_mode_ || enabled_) return;
  // Set before the sensor starts, so that its first event finds the mode on and ends it. With the
  // mode on, setReportIntervalProperty would return early, hence the direct call below.
  wake_hint_mode_ = true;
  setReportInterval(wake_interval_);
  updatePowerStatistics();
}

// Results.

void CT724::InstallProgram() {
  // The sequence reads a whole result in one go and calls OnCapture when it is done. It is left
  // disabled here, and enableSensor(true) switches it on.
  device_.stop(1);
  (void)device_.appendRegisterRead(reg::kResult, kResultBytes);
  device_.commitSequence(mrl_callback<>::To<&CT724::OnCapture>(this));
  device_.disableSequence();
}

/// In interrupt context.
void CT724::OnCapture() { data_ready_.signal(); }

/// `o` is the temperature offset / 1,024.
float CT724::Temperature(uint16_t timer, float o) const {
  // The timer's share lowers the result: a gain of 32,768, an `o` of 1 and a timer of 2,048 give
  // 602.17 x 1 / (1 + 1) - 279.98 = 21.1.
  return static_cast<float>(temperature_gain_) * 602.17f / 32768 * o /
             (static_cast<float>(timer) / 2048 + o) -
         279.98f;
}

bool CT724::dataReady() {
  std::array<std::byte, kResultBytes> bytes{};
  base::Ticks ticks{};
  bool any = false;
  // Several results may be waiting behind one signal, so the queue is emptied; returns whether
  // there was one.
  while (device_.readSequenceResult(bytes, &ticks)) {
    any = true;
    Sample sample{};
    // The result holds the timer in bytes 0 and 1, the status in byte 2 and then three bytes for
    // each channel, high byte first: channel 2 is in bytes 9 to 11.
    sample.timer = *base::Load<base::Be<uint16_t>>(bytes);
    sample.status = std::to_integer<uint8_t>(bytes[2]);
    for (size_t i = 0; i < kChannels; ++i) {
      sample.raw[i] = Be24(std::span(bytes).subspan(3 + 3 * i, 3));
      // Replaces the count before the sample is handled, so saturation, conversion and gain
      // control see the override as if it were measured.
      if (override_on_[i]) sample.raw[i] = override_[i];
    }
    HandleSample(sample, SPU_ticks_to_us(ticks));
  }
  device_.triggerSequence();
  return any;
}

// Saturation is tested first, since clipped counts must not be converted even when the status
// calls them valid. Then come samples that are not valid, and last the conversion with its gain
// control.
void CT724::HandleSample(const Sample& sample, base::Micros time) {
  // Whatever the sample gives, its event carries the offsets last read.
  spu::light::Event event{};
  if (zero_offsets_on_) {
    for (size_t i = 0; i < kChannels; ++i) event.zero_offset[i] = zero_offset_values_[i];
    // Restarted with each sample, so the offsets are read 5 ms after the latest one and go out
    // with a later event.
    zero_offset_.cancel();
    zero_offset_.arm(kZeroOffsetDelay);
  }
  bool saturated = (sample.status & status::kSaturated) != 0;
  for (size_t i = 0; i < kChannels; ++i) {
    if (sample.raw[i] == kSaturated) {
      SPU_INFO("digital saturation detected on channel %d\n", static_cast<int>(i));
      saturated = true;
    }
  }
  if (saturated) {
    SPU_INFO("CT724::Saturation detected, disabling sensor for a moment");
    // The sensor rests for 100 ms, until ReEnable, whether or not the gain can be lowered.
    enableSensor(false);
    post_saturation_.arm(kPostSaturation);
    // If a step was made, the sample is dropped without an event; with automatic gain off, or no
    // step left, the maximum is reported instead.
    if (automatic_gain_ && SaturationStep()) {
      SPU_INFO("CT724::Gain lowered, discarding this sample and let's wait for some more ones");
      return;
    }
    SPU_INFO("CT724::we can't change gain anymore, reporting maximum lux");
    SendMaximum(event, sample, time);
    return;
  }
  if ((sample.status & status::kValid) == 0) {
    // Not converted: an empty header, and the raw values where those are reported.
    const bool raw = raw_values_ != 0 || !calibrated_;
    for (size_t i = 0; i < kChannels; ++i) event.channel[i] = raw ? sample.raw[i] : 0;
    SendEvent(event);
    return;
  }
  // Must precede NormalStep: the conversion reads the current gain and integration code, which
  // have to be those the sample was taken with.
  Convert(event, sample, time);
  if (automatic_gain_) {
    if (gain_changed_) {
      remembered_ = sample.raw;
      gain_changed_ = false;
    }
    NormalStep(sample);
  }
}

void CT724::Convert(spu::light::Event& event, const Sample& sample, base::Micros time) {
  SPU_INFO("CT724::INT raw %x %x %x %x %x Status: %x, t=%x,%x", sample.raw[0], sample.raw[1],
           sample.raw[2], sample.raw[3], sample.raw[4], sample.status, sample.timer >> 8,
           sample.timer & 0xFF);
  // Scales counts to the reference time. 250,000 µs is 89 steps, so a sample at code 221, which is
  // 35 steps, is multiplied by 89 / 35 = 2.54.
  const float r = static_cast<float>(std::min<uint32_t>(reference_ / kStep, 255));
  const float factor = r / static_cast<float>(256 - integration_code_);
  std::array<float, kChannels> normalised{};
  for (size_t i = 0; i < kChannels; ++i) {
    float value = static_cast<float>(sample.raw[i]);
    // Refers the count to the calibration gain: a sample taken at gain 4 with calibration gain 8
    // is multiplied by entry 8 over entry 4.
    if (calibrated_) value = value * scale_[i][calibration_gain_] / scale_[i][gain_index_];
    if (offsets_on_) value += offset_[i];
    // An offset can push a dark channel below 0, which would lower the sums and has no unsigned
    // value in the event.
    normalised[i] = std::max(value * factor, 0.0f);
  }
  event.id = spu::light::Event::kId;
  event.sequence = ++sequence_;
  event.time = time.count();
  float lux = 0;
  float colour = kUncalibratedColour;
  if (calibrated_) {
    float weighted = 0, colour_sum = 0, total = 0;
    for (size_t i = 0; i < kChannels; ++i) {
      weighted += lux_coefficient_[i] * normalised[i];
      colour_sum += colour_coefficient_[i] * normalised[i];
      total += normalised[i];
    }
    lux = std::clamp(lux_factor_ * weighted, 0.0f, kMostLux);
    // Darkness has no colour: it keeps the uncalibrated value.
    if (total > 0) colour = colour_sum / total;
  }
  const bool report_normalised = calibrated_ && raw_values_ == 0;
  for (size_t i = 0; i < kChannels; ++i)
    event.channel[i] =
        report_normalised ? base::SaturateCast<uint32_t>(normalised[i]) : sample.raw[i];
  event.lux = lux;
  event.colour = colour;
  // The gain index is a power of two: 8 is reported as 256.
  event.gain = static_cast<uint16_t>(1u << gain_index_);
  event.integration = integrationTime();
  event.temperature = Temperature(sample.timer, static_cast<float>(temperature_offset_) / 1024);
  SendEvent(event);
}

void CT724::SendMaximum(spu::light::Event& event, const Sample& sample, base::Micros time) {
  event.id = spu::light::Event::kId;
  event.sequence = ++sequence_;
  event.time = time.count();
  // The measured counts are clipped and say nothing about the light, so fixed values replace them,
  // the colour included.
  for (auto& channel : event.channel) channel = kSaturated;
  event.lux = kMostLux;
  event.colour = kUncalibratedColour;
  event.gain = static_cast<uint16_t>(1u << gain_index_);
  event.integration = integrationTime();
  event.temperature = Temperature(static_cast<uint16_t>(sample.timer >> 8 >> 3),
                                  std::floor(static_cast<float>(temperature_offset_) / 1024));
  SendEvent(event);
}

void CT724::SendEvent(const spu::light::Event& event) {
  // Without calibration or test mode the event is dropped, but the wake-hint mode ends all the
  // same, so a later interval request is heard again.
  if (calibrated_ || test_mode_ != 0)
    SPU_service_dispatch_data(descriptor(), kReportType, 0, base::Micros(event.time),
                              base::BytesOf(event));
  wake_hint_mode_ = false;
}

void CT724::ReadZeroOffsets() {
  std::array<std::byte, 10> bytes{};
  // A failed read keeps the earlier offsets, which go on being reported.
  if (device_.readRegister(reg::kZeroOffsets, bytes) != spu::kOk) return;
  for (size_t i = 0; i < kChannels; ++i) {
    const uint16_t word = *base::Load<base::Le<uint16_t>>(bytes, 2 * i);
    // The words are a magnitude and a separate sign bit, not two's complement, so the sign is
    // applied by hand.
    const auto magnitude = zero_offset::kMagnitude.as<int16_t>(word);
    zero_offset_values_[i] =
        zero_offset::kNegative.in(word) ? static_cast<int16_t>(-magnitude) : magnitude;
  }
  SPU_INFO("AZ offsets: CH0: %d CH1: %d CH2: %d CH3: %d CH4: %d\n", zero_offset_values_[0],
           zero_offset_values_[1], zero_offset_values_[2], zero_offset_values_[3],
           zero_offset_values_[4]);
}

}  // namespace light

// The driver gives its own address to timers, the event source and the bus sequence, so it is made
// in static storage, where that address stays valid.
SPUService* aopfw::CreateLightService() { return spu::MakeStatic<light::CT724>(); }
