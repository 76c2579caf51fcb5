// Register access, start-up, standby, configuration and the data-ready path of the VL62L0.
#include "zizov/proximity/VL62L0.h"

#include <algorithm>
#include <utility>

#include "base/bits.h"
#include "base/wire.h"
#include "kernel/core/thread.h"
#include "zizov/SPU/board/gpio.h"
#include "zizov/SPU/service/log.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/wire/proximity_sensor.h"

namespace proximity {

using spu::Status;
namespace {

namespace board = spu::proximity::board;
namespace chip = spu::proximity::sensor;
namespace reg = chip::reg;

/// What the read program captures: the status, then the result block.
constexpr size_t kCaptureBytes = 1 + chip::result::kBytes;

/// The gain word of the host's configuration: the value for the gain registers while it is on.
namespace gain_word {
// The word 0x0130 means on with the value 0x30, while 0x0030 is off whatever its low byte says.
inline constexpr base::Field kValue{.shift = 0, .width = 8}, kOn{.shift = 8, .width = 8};
}

// The first byte ends up highest: 01 02 03 gives 0x010203. This serves the three-byte counts as
// well as the four-byte counters.
uint32_t BigEndian(std::span<const std::byte> bytes) {
  uint32_t value = 0;
  for (const std::byte b : bytes) value = value << 8 | std::to_integer<uint32_t>(b);
  return value;
}

}  // namespace

VL62L0::VL62L0()
    : device_(board::kScm, board::kAddress, board::kDirectChannel, board::kProgramChannel,
              board::kInterruptPin),
      pulse_(board::kInterruptPin) {
  device_.attachSequences(sequences_);
}

void VL62L0::Setup(const SensorBus& bus, RunLoop& loop, mrl_lock& statistics,
                   SensorCounters& counters, Completion completion, void* context) {
  // Only pointers are kept, so the lock, the counters and the context must outlive this object.
  statistics_ = &statistics;
  counters_ = &counters;
  completion_ = completion;
  context_ = context;
  pin_ = bus.interrupt_pin;
  // This choice holds for all later traffic: the register access, Probe(), EnableDataReady() and
  // HandleDataReady() each ask whether i2c_ is set. Setup() therefore has to run before any of
  // them.
  if (bus.i2c != nullptr) {
    // The shift drops the read/write bit and leaves the 7-bit address.
    i2c_.emplace(bus.i2c, I2CController::kAnySlot, board::kAddress >> 1, i2c_device_flags::kRetry);
    pin_ready_.setGpio(pin_);
    pin_ready_.setActiveLevel(false);
    pin_ready_.init<&VL62L0::HandleDataReady>(this);
    pin_ready_.attach(loop);
  } else {
    data_ready_.init<&VL62L0::HandleDataReady>(this);
    data_ready_.attach(loop);
  }
  pulse_.init([](void*) { return false; }, nullptr);
  pulse_.attach(loop);
}

// Register access. On I2C a transfer goes in chunks of at most board::kI2CChunk bytes, each at the
// register that its first byte belongs to.

namespace {

// With chunks of 8, 20 bytes from register 0x10 go as 8 at 0x10, 8 at 0x18 and 4 at 0x20. A failed
// chunk ends the transfer, but the chunks before it have already taken effect.
template <typename Byte, typename Transfer>
Status InChunks(uint8_t reg, std::span<Byte> bytes, Transfer transfer) {
  // A limit of 0 means no limit; used as it is, it would give chunks of length 0 and a loop
  // without end.
  const size_t chunk = board::kI2CChunk == 0 ? bytes.size() : board::kI2CChunk;
  size_t done = 0;
  do {
    const size_t length = std::min(chunk, bytes.size() - done);
    SPU_TRY(transfer(static_cast<uint8_t>(reg + done), bytes.subspan(done, length)));
    done += length;
  } while (done < bytes.size());
  return spu::kOk;
}

}  // namespace

Status VL62L0::Write(uint8_t reg, uint8_t value) {
  const std::byte data[] = {std::byte{value}};
  return WriteBytes(reg, data);
}

Status VL62L0::WriteBytes(uint8_t reg, std::span<const std::byte> data) {
  if (!i2c_) return device_.writeRegister(reg, data);
  return InChunks(reg, data, [this](uint8_t at, std::span<const std::byte> part) {
    return i2c_->writeRegister(at, {reinterpret_cast<const uint8_t*>(part.data()), part.size()});
  });
}

Status VL62L0::Read(uint8_t reg, std::span<std::byte> out) {
  if (!i2c_) return device_.readRegister(reg, out);
  return InChunks(reg, out, [this](uint8_t at, std::span<std::byte> part) {
    return i2c_->readRegister(at, {reinterpret_cast<uint8_t*>(part.data()), part.size()});
  });
}

// Without Setup() there is nothing to count into, and no lock either, so the null test must come
// before the guard.
void VL62L0::CountFailure(uint16_t SensorCounters::* counter) {
  if (counters_ == nullptr) return;
  const kernel::LockGuard guard(*statistics_);
  ++(counters_->*counter);
}

// Logs and counts a failure but still hands the status back, so the caller decides whether to go
// on. Plain Write() does neither.
Status VL62L0::Checked(uint8_t reg, uint8_t value) {
  const Status status = Write(reg, value);
  if (status != spu::kOk) {
    SPU_ERROR("i2c %s to register %u returned error 0x%X", "write", reg, status);
    CountFailure(&SensorCounters::bus_failure);
  }
  return status;
}

Status VL62L0::CheckedRead(uint8_t reg, std::span<std::byte> out) {
  const Status status = Read(reg, out);
  if (status != spu::kOk) {
    SPU_ERROR("i2c %s to register %u returned error 0x%X", "read", reg, status);
    CountFailure(&SensorCounters::bus_failure);
  }
  return status;
}

// Start-up.

Status VL62L0::Probe() {
  // The read program belongs to the other bus only; on I2C HandleDataReady() fetches the result
  // itself.
  if (!i2c_) {
    device_.bindTargets();
    InstallProgram();
  }
  std::array<std::byte, 1> identity{}, revision{};
  // The evaluation order is part of the protocol: the write has to reach the sensor before the
  // identity is read. A bus failure here and a foreign chip give the same answer, no device.
  if (Write(reg::kBeforeIdentity, 24) != spu::kOk || Read(reg::kIdentity, identity) != spu::kOk ||
      Read(reg::kRevision, revision) != spu::kOk)
    return spu::kNoDevice;
  if (std::to_integer<uint8_t>(identity[0]) != chip::kChipIdentity) return spu::kNoDevice;
  if (std::to_integer<uint8_t>(revision[0]) <= chip::kLeastRevision) return spu::kNoDevice;
  return spu::kOk;
}

// The results are ignored here; both callers go on to ClockSettings(), whose writes are checked
// and show a dead bus.
void VL62L0::Reset() {
  (void)Write(reg::kReset, 1);
  (void)Write(reg::kReset, 0);
  (void)Write(reg::kBeforeIdentity, 24);
  (void)Write(reg::kAfterResetA, 12);
  (void)Write(reg::kAfterResetB, 4);
}

/// Step 3 of the start-up: the clock and its two companions.
static Status ClockSettings(VL62L0& sensor) {
  SPU_TRY(sensor.Write(reg::kTrimMode, chip::trim_mode::kNormal));
  SPU_TRY(sensor.Write(reg::kAfterPowerA, 0));
  return sensor.Write(reg::kAfterPowerB, 0);
}

// Every write is tried even after a failure, and only then is a status chosen. The list runs from
// the last write to the first, so if the power step and the second power-up both fail, the second
// power-up's status is returned.
Status VL62L0::PowerUpOscillator() {
  const Status start = Checked(reg::kStart, 0);
  const Status step = Checked(reg::kPowerStep, 1);
  const Status up = Checked(reg::kPowerUpA, 14);
  const Status second = Checked(reg::kPowerUpB, 1);
  MRL_thread_sleep(base::Micros(17));
  const Status oscillator = Checked(reg::kOscillator, chip::oscillator::kOn);
  MRL_thread_sleep(base::Micros(75));
  for (const Status status : {oscillator, second, up, step, start}) {
    if (status != spu::kOk) return status;
  }
  return spu::kOk;
}

// Undoes PowerUpOscillator() in reverse order, the oscillator first and the power step last.
void VL62L0::PowerDownOscillator() {
  (void)Write(reg::kOscillator, chip::oscillator::kOff);
  (void)Write(reg::kPowerUpB, 0);
  (void)Write(reg::kPowerUpA, 0);
  (void)Write(reg::kPowerStep, 0);
}

void VL62L0::SetupWrites() {
  constexpr std::pair<uint8_t, uint8_t> kWrites[] = {
      {reg::kStart, 4},  {reg::kPowerUpA, 14},   {reg::kPowerUpB, 1}, {reg::kSetupA, 1},
      {reg::kSetupB, 1}, {reg::kGroupStrobe, 1}, {reg::kSetup, 2},    {reg::kSetupC, 0}};
  for (const auto& [address, value] : kWrites) (void)Write(address, value);
}

// Needs memory_ and trim_code_ filled in beforehand. StartUp() does that, and LeaveStandby()
// relies on the same values after its own reset instead of reading the sensor's memory again.
Status VL62L0::WriteReferences() {
  const auto& map = memory_.selected_map();
  const std::span<const uint8_t> thirds(map);
  SPU_TRY(WriteBytes(reg::kMapFirst, std::as_bytes(thirds.subspan(0, 6))));
  SPU_TRY(WriteBytes(reg::kMapSecond, std::as_bytes(thirds.subspan(6, 6))));
  SPU_TRY(WriteBytes(reg::kMapThird, std::as_bytes(thirds.subspan(12, 6))));
  SPU_TRY(WriteBytes(reg::kSpadMap, std::as_bytes(std::span(memory_.good_map()))));
  SPU_TRY(Write(reg::kTrimCode, trim_code_));
  SPU_TRY(Write(reg::kReferenceA, 144));
  SPU_TRY(Write(reg::kReferenceB, 7));
  const auto& w = memory_.word8();
  SPU_INFO("rev ctrl: %x %x %x %x", w[0], w[1], w[2], w[3]);
  return spu::kOk;
}

Status VL62L0::SelfCheck() {
  SPU_TRY(Write(reg::kMemoryControl, chip::memory_control::kSelfCheck));
  MRL_thread_sleep(base::Micros(750));
  std::array<std::byte, 2> status{};
  SPU_TRY(Read(reg::kStatus, status));
  // The bit must be set in both status bytes. A failed read returns the bus status, a failed check
  // kDeviceError.
  const bool good = std::ranges::all_of(status, [](std::byte b) {
    return chip::status_bit::kSelfCheck.in(std::to_integer<uint8_t>(b));
  });
  return good ? spu::kOk : kDeviceError;
}

// The order is fixed by what each step leaves behind: the memory is read with the oscillator
// running, the trim code comes from that memory, and the references need both. The custom map
// starts as a copy of the good one before the groups are calibrated. A failed threshold
// calibration does not fail the start-up.
Status VL62L0::StartUp() {
  Reset();
  SPU_TRY(ClockSettings(*this));
  SPU_TRY(PowerUpOscillator());
  SPU_TRY(memory_.Read(*this));
  memory_.ComputeScales();
  trim_code_ = memory_.trim(index_);
  SPU_TRY(WriteReferences());
  SPU_TRY(SelfCheck());
  SPU_TRY(Write(reg::kMemoryControl, chip::memory_control::kClose));
  memory_.custom_map() = memory_.good_map();
  SPU_TRY(memory_.CalibrateGroups(*this));
  SPU_TRY(ConfigureMeasurement());
  (void)CalibrateThreshold();
  return spu::kOk;
}

Status VL62L0::ConfigureMeasurement() {
  PowerDownOscillator();
  SPU_TRY(Write(reg::kSpads, kAllSpads));
  SetupWrites();
  constexpr uint8_t kGainA = chip::kGainADefault, kGainB = chip::kGainBDefault;
  constexpr std::pair<uint8_t, uint8_t> kWrites[] = {
      {reg::kConfigA, 11},       {reg::kConfigB, 5},       {reg::kGainA, kGainA},
      {reg::kGainA + 1, kGainA}, {reg::kConfigC, 69},      {reg::kConfigD, 3},
      {reg::kConfigE, 62},       {reg::kFixedA, 2},        {reg::kFixedB, 5},
      {reg::kFixedC, 1},         {reg::kFixedD, 2},        {reg::kFixedD + 1, 2},
      {reg::kGainB, kGainB},     {reg::kGainB + 1, kGainB}};
  for (const auto& [address, value] : kWrites) SPU_TRY(Write(address, value));
  constexpr std::byte kPair[] = {std::byte{0x09}, std::byte{0x82}};
  SPU_TRY(WriteBytes(reg::kPairA, kPair));
  SPU_TRY(WriteBytes(reg::kPairB, kPair));
  const uint16_t level = kDefaultLevels[index_];
  const base::Be<uint16_t> bytes{level};
  SPU_TRY(WriteBytes(reg::kLevel, base::BytesOf(bytes)));
  // Remembering the level lets WriteLevel() skip a write that would change nothing.
  last_level_ = level;
  SPU_TRY(Write(reg::kFixedE, 12));
  std::array<std::byte, 1> status{};
  SPU_TRY(Read(reg::kStatus, status));
  // When the sensor reports that its threshold is to be kept, neither the register nor
  // threshold_code_ is touched.
  if (!chip::status_bit::kKeepThreshold.in(std::to_integer<uint8_t>(status[0]))) {
    threshold_code_ = static_cast<uint8_t>(memory_.threshold_base() + memory_.threshold_step());
    SPU_TRY(Write(reg::kThreshold, threshold_code_));
  }
  return spu::kOk;
}

// Standby.

Status VL62L0::EnterStandby() {
  // Calling this twice does nothing the second time. standby_ is set only after a write got
  // through, so after three failures the object still counts as awake and LeaveStandby() has
  // nothing to do.
  if (standby_) return spu::kOk;
  (void)Write(reg::kStart, 0);
  Status status = spu::kOk;
  for (int attempt = 0; attempt < 3; ++attempt) {
    status = Write(reg::kStandby, chip::kEnterStandby);
    if (status == spu::kOk) break;
    MRL_thread_sleep(base::Micros(1000));
  }
  if (status == spu::kOk) standby_ = true;
  return status;
}

Status VL62L0::LeaveStandby() {
  if (!standby_) return spu::kOk;
  bool awake = false;
  // The writes may fail while the sensor sleeps, so only the identity read decides. A round sleeps
  // 1070 µs, so giving up takes 29 * 1070 µs, about 31 ms, plus the bus time.
  for (int round = 0; round < 29 && !awake; ++round) {
    constexpr std::byte kZero[2] = {};
    (void)WriteBytes(reg::kWake, kZero);
    MRL_thread_sleep(base::Micros(70));
    (void)Write(reg::kBeforeIdentity, 24);
    std::array<std::byte, 1> identity{};
    awake = Read(reg::kIdentity, identity) == spu::kOk &&
            std::to_integer<uint8_t>(identity[0]) == chip::kChipIdentity;
    MRL_thread_sleep(base::Micros(1000));
  }
  if (!awake) return spu::kNoDevice;
  // From here the first part of StartUp() is repeated without reading the memory. Each failure
  // leaves standby_ set, so a later call starts over from the wake-up.
  Reset();
  SPU_TRY(ClockSettings(*this));
  SPU_TRY(PowerUpOscillator());
  SPU_TRY(WriteReferences());
  if (SelfCheck() != spu::kOk) return kDeviceError;
  SPU_TRY(Write(reg::kMemoryControl, chip::memory_control::kClose));
  standby_ = false;
  return spu::kOk;
}

// The scheduler's updates.

Status VL62L0::WriteSpadMap(bool custom) {
  const auto& map = custom ? memory_.custom_map() : memory_.good_map();
  return WriteBytes(reg::kSpadMap, std::as_bytes(std::span(map)));
}

Status VL62L0::WritePulse(uint8_t setting) {
  // Settings other than 1 all become 8, so 0, 3 and 8 have the same effect.
  pulse_setting_ = setting == 1 ? 1 : 8;
  return Write(reg::kPulseCode, pulse_code());
}

Status VL62L0::WriteIndex(uint8_t index) {
  // An index past the end is cut to the last one, which keeps the later look-ups in kDefaultLevels
  // and the trims inside their tables. The scales are computed before the trim is taken.
  index_ = static_cast<uint8_t>(std::min<size_t>(index, SensorMemory::kIndices - 1));
  memory_.ComputeScales();
  trim_code_ = memory_.trim(index_);
  return Write(reg::kTrimCode, trim_code_);
}

Status VL62L0::WriteGainWord(uint16_t word) {
  if (word == gain_word_) return spu::kOk;
  gain_word_ = word;
  const bool on = gain_word::kOn.in(word) != 0;
  const auto value = gain_word::kValue.as<uint8_t>(word);
  // With 0x0130 all six registers get 0x30. With the on byte 0 the first two pairs return to their
  // defaults and the third to 0.
  const std::byte a{on ? value : chip::kGainADefault}, b{on ? value : chip::kGainBDefault},
      c{on ? value : uint8_t{0}};
  const std::byte pair_a[] = {a, a}, pair_b[] = {b, b}, pair_c[] = {c, c};
  SPU_TRY(WriteBytes(reg::kGainA, pair_a));
  SPU_TRY(WriteBytes(reg::kGainB, pair_b));
  return WriteBytes(reg::kGainWord, pair_c);
}

Status VL62L0::WriteLevel(uint16_t pair) {
  // A pair of 0 asks for the default of the current index, so the same call can give another level
  // after WriteIndex().
  const uint16_t level = pair == 0 ? kDefaultLevels[index_] : pair;
  if (level == last_level_) return spu::kOk;
  const base::Be<uint16_t> bytes{level};
  SPU_TRY(WriteBytes(reg::kLevel, base::BytesOf(bytes)));
  // Stored only after the write succeeded; a level that failed to arrive is sent again by the next
  // call.
  last_level_ = level;
  return spu::kOk;
}

// Measurements.

void VL62L0::InstallProgram() {
  // The program is stopped while it is rebuilt and stays disabled until a measurement starts.
  // Reading the status before the result block fixes the layout of the capture: byte 0 is the
  // status and the block starts at byte 1.
  device_.stop(1);
  (void)device_.appendRegisterRead(reg::kStatus, 1);
  (void)device_.appendRegisterRead(reg::kResult, chip::result::kBytes);
  device_.commitSequence(mrl_callback<>::To<&VL62L0::OnCapture>(this));
  device_.disableSequence();
}

Status VL62L0::StartMeasurement(uint8_t spad_byte) {
  spad_byte_ = spad_byte;
  // Listening begins before the start command, so even a very quick result finds the interrupt or
  // the program ready.
  EnableDataReady(true);
  // The SPAD byte and the start command go to neighbouring registers in one call, the selection
  // first, so the measurement starts with the new groups.
  const std::byte start[] = {std::byte{spad_byte}, std::byte{chip::kGo}};
  const Status status = WriteBytes(reg::kSpads, start);
  // Only an accepted start sets this. The fetch functions swap it back to false, so one start
  // yields at most one result, and a stray signal is dropped without calling the completion.
  measuring_ = status == spu::kOk;
  return status;
}

void VL62L0::EnableDataReady(bool on) {
  if (i2c_) return on ? pin_ready_.enableInterrupt() : pin_ready_.disableInterrupt();
  if (!on) return device_.disableSequence();
  device_.enableSequence();
  device_.triggerSequence();
}

/// In interrupt context.
void VL62L0::OnCapture() { data_ready_.signal(); }

namespace {

bool ResultReady(uint8_t status) {
  return chip::status_bit::kReadyA.in(status) || chip::status_bit::kReadyB.in(status);
}

}  // namespace

/// The read program has captured the status and the result block by itself.
VL62L0::Fetch VL62L0::TakeScmCapture(std::span<std::byte> capture, base::Micros& finish) {
  base::Ticks ticks{};
  const bool captured = device_.readSequenceResult(capture, &ticks);
  device_.triggerSequence();
  EnableDataReady(false);
  // A signal with no measurement under way (a refused start's) has no result to deliver.
  if (!std::exchange(measuring_, false)) return Fetch::kNone;
  // The capture's own time is preferred because it does not include the delay until this handler
  // ran; the current time only stands in when there is no capture.
  finish = captured ? SPU_ticks_to_us(ticks) : SPU_get_current_timestamp();
  if (!captured) {
    SPU_ERROR("ReadOne failure");
    CountFailure(&SensorCounters::bus_failure);
    return Fetch::kFailed;
  }
  result_.status = std::to_integer<uint8_t>(capture[0]);
  if (!ResultReady(result_.status)) {
    SPU_ERROR("Bad condition");
    CountFailure(&SensorCounters::bad_condition);
    return Fetch::kFailed;
  }
  return Fetch::kGood;
}

/// The pin said that a result waits: the status, and the result block when it is there, read as
/// 31 bytes of which the block is the first 30.
VL62L0::Fetch VL62L0::FetchI2CResult(std::span<std::byte> capture, base::Micros& finish) {
  // The time is taken before the bus reads, which would otherwise be added to it.
  finish = SPU_get_current_timestamp();
  EnableDataReady(false);
  if (!std::exchange(measuring_, false)) return Fetch::kNone;
  std::array<std::byte, 1 + kCaptureBytes> fetched{};
  if (Read(reg::kStatus, std::span(fetched).first(1)) != spu::kOk) {
    CountFailure(&SensorCounters::bus_failure);
    return Fetch::kFailed;
  }
  result_.status = std::to_integer<uint8_t>(fetched[0]);
  if (!ResultReady(result_.status)) {
    CountFailure(&SensorCounters::bad_condition);
    return Fetch::kFailed;
  }
  if (Read(reg::kResult, std::span(fetched).subspan(1)) != spu::kOk) {
    CountFailure(&SensorCounters::bus_failure);
    return Fetch::kFailed;
  }
  // The status and the block land in the capture exactly as the read program lays them out, so
  // HandleDataReady() can decode both in one way; the extra last byte is left behind.
  std::ranges::copy(std::span(fetched).first(capture.size()), capture.begin());
  return Fetch::kGood;
}

void VL62L0::HandleDataReady() {
  std::array<std::byte, kCaptureBytes> capture{};
  base::Micros finish{};
  const Fetch fetched = i2c_ ? FetchI2CResult(capture, finish) : TakeScmCapture(capture, finish);
  // Nothing was under way, so the completion is not called. Every other path reaches the call at
  // the end, with good false on a failure.
  if (fetched == Fetch::kNone) return;
  bool good = fetched == Fetch::kGood;
  if (good) {
    std::array<std::byte, 2> spads{};
    if (Read(reg::kSpadCount, spads) != spu::kOk) {
      CountFailure(&SensorCounters::bus_failure);
      good = false;
    } else {
      const std::span<const std::byte> block = std::span(capture).subspan(1);
      // Counter i takes bytes 4i to 4i + 3 of the block, highest byte first; counter 2 sits at
      // bytes 8 to 11.
      for (size_t i = 0; i < result_.counter.size(); ++i)
        result_.counter[i] = BigEndian(block.subspan(4 * i, 4));
      // The sensor's count is one short, so a field of 0 means 1 repetition. The result is never
      // 0, and the largest 24-bit value plus 1 still fits in 32 bits.
      result_.repetitions = BigEndian(block.subspan(chip::result::kRepetitionsAt, 3)) + 1;
      result_.second_count = BigEndian(block.subspan(chip::result::kSecondCountAt, 3)) + 1;
      result_.spad_bytes = {std::to_integer<uint8_t>(spads[0]), std::to_integer<uint8_t>(spads[1])};
      // The first byte counts in steps of 0.1333 and the second in whole SPADs: the bytes 128 and
      // 10 give 17.06 + 10 = 27.06.
      result_.effective_spads = static_cast<float>(result_.spad_bytes[0]) * 0.1333f +
                                static_cast<float>(result_.spad_bytes[1]);
    }
  }
  if (completion_ != nullptr) completion_(context_, good, finish);
}

// Report 0xB2.

/// A window ends at register 255: the sensor's addresses do not wrap.
Status VL62L0::ReadWindow(uint8_t first, std::span<std::byte> out) {
  // From register 250 six bytes are accepted and seven are refused. Without this test the 8-bit
  // address in InChunks() would go on at register 0.
  if (first + out.size() > 256) return spu::kBadArgument;
  return Read(first, out);
}

Status VL62L0::WriteWindow(uint8_t first, std::span<const std::byte> data) {
  if (first + data.size() > 256) return spu::kBadArgument;
  // The whole window is checked before anything is sent, so a single reserved register in it means
  // that none of the bytes is written.
  for (size_t i = 0; i < data.size(); ++i) {
    if (std::ranges::find(kReserved, static_cast<uint8_t>(first + i)) != kReserved.end())
      return kNotWritable;
  }
  return WriteBytes(first, data);
}

}  // namespace proximity
