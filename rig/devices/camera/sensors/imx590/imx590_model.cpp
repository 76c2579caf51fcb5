#include "rig/devices/camera/sensors/imx590/imx590_model.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "q6isp/drivers/SENSOR/IMX590/wire/imx590.h"
#include "rig/devices/camera/calibration/checksums.h"

namespace rig::camera::sensors {

namespace {

namespace reg = imx590::reg;
namespace command = imx590::bank_command;

constexpr RegisterPreset kPresets[] = {
    {reg::kChipId, imx590::kChipId >> 8},
    {reg::kChipId + 1, imx590::kChipId & 0xFF},
    {reg::kTbcSequence, 4},
    {reg::kTbcSequence + 1, 4},
    {reg::kTbcSequence + 2, 4},
    {reg::kTbcSequence + 3, 4},
};

/// The bank's super-pixel column and row addresses, as offsets into a bank image.
constexpr uint32_t kSpx = 2, kSpy = 146, kSuperPixels = 144, kPeriod = 0x093C - reg::kBankFirst;
constexpr Duration kBusy = 30us;  ///< Give or take a quarter: 22.5 to 37.5 µs.
constexpr Duration kFramePeriod = 8'333'333ns;

uint64_t NoClock(const SensorModel&) { return 15'327'744; }
double UnityGain(uint32_t) { return 1.0; }
/// Model choice: linear over -15 to 90 °C.
uint32_t TemperatureCode(double celsius) {
  return static_cast<uint32_t>(std::clamp(std::lround((celsius + 15.0) * 255.0 / 105.0), 0L, 255L));
}

constexpr SensorDescription kDescription = {
    .name = "IMX590",
    .presets = kPresets,
    .timing = {.pixel_clock = NoClock},
    .exposure = {.analogue_gain = UnityGain},
    .otp = {.trigger = {reg::kOtpControl, 1},
            .read_command = 1,
            .ready = {reg::kOtpStatus, 1},
            .ready_bit = 0x01,
            .page = {reg::kOtpPage, 1},
            .window = reg::kOtpWindow,
            .ecc_control = {reg::kOtpEcc, 1}},
    .latch_line = 0,
    .temperature = {reg::kTemperature, 1},
    .temperature_code = TemperatureCode,
};

}  // namespace

Imx590Model::Imx590Model(Board& board, uint8_t revision, uint16_t vt_pll_multiplier)
    : SensorModel(board, kDescription),
      busy_(board, [this] { (*this)[reg::kTbcBusy] = busy_held_ ? 1 : 0; }),
      frame_end_(board, [this] { FrameEnds(); }),
      revision_(revision),
      multiplier_(vt_pll_multiplier) {
  OnReset();
}

void Imx590Model::HoldBusy(bool held) {
  busy_held_ = held;
  (*this)[reg::kTbcBusy] = held ? 1 : 0;
}

void Imx590Model::OnReset() {
  (*this)[reg::kRevision] = revision_;
  SetValue({reg::kVtPllMultiplier, 2}, multiplier_);
}

bool Imx590Model::Start(bool read) {
  const bool answered = SensorModel::Start(read);
  if (answered && read) ++reads_;
  new_write_ = answered && !read;
  return answered;
}

uint8_t Imx590Model::ReadRegister(uint32_t address) {
  if (otp_held_ && address == reg::kOtpStatus) return 0;
  return SensorModel::ReadRegister(address);
}

void Imx590Model::WriteRegister(uint32_t address, uint8_t value) {
  if (new_write_) {
    writes_.push_back({board().now(), address, {}});
    new_write_ = false;
  }
  if (!writes_.empty()) writes_.back().bytes.push_back(value);
  SensorModel::WriteRegister(address, value);
  if (address == imx590::reg::kBankCommand + 3) Command(Value32(reg::kBankCommand));
  if (address == reg::kManualTrigger && value == 1) Trigger();
}

unsigned Imx590Model::BankBursts() const {
  return static_cast<unsigned>(std::ranges::count_if(writes_, [](const WriteTransfer& write) {
    return write.first >= reg::kBankFirst && write.first <= reg::kBankLast;
  }));
}

void Imx590Model::Command(uint32_t word) {
  commands_.push_back(word);
  (*this)[reg::kTbcBusy] = 1;
  busy_.Start(board().Jitter(kBusy));
  switch (command::kOpcode.in(word)) {
    case command::kBegin:
      OpenBank(static_cast<uint32_t>(command::kFirst.in(word)),
               static_cast<uint32_t>(command::kSecond.in(word)));
      break;
    case command::kEnd:
      CloseBank(word);
      break;
    case command::kShift:
      ShiftBank(static_cast<uint8_t>(command::kShiftX.in(word)),
                static_cast<uint8_t>(command::kShiftY.in(word)));
      break;
    default:
      break;
  }
}

/// The register window shows the bank being written.
void Imx590Model::OpenBank(uint32_t first, uint32_t second) {
  open_first_ = static_cast<int>(first % kBanks);
  open_second_ = static_cast<int>(second % kBanks);
  const BankImage& image = banks_[static_cast<size_t>(open_first_)];
  for (uint32_t i = 0; i < kBankBytes; ++i) (*this)[reg::kBankFirst + i] = image[i];
}

void Imx590Model::CloseBank(uint32_t word) {
  if (open_first_ < 0) return;
  BankImage image;
  for (uint32_t i = 0; i < kBankBytes; ++i) image[i] = (*this)[reg::kBankFirst + i];
  banks_[static_cast<size_t>(open_first_)] = image;
  banks_[static_cast<size_t>(open_second_)] = image;
  if (!command::kNoCrc.in(word)) {
    // The first silicon's bank ends at 0x0951: its CRC covers only that.
    const size_t bytes = revision_ == kRevisionEs1 ? kBankBytesEs1 : kBankBytes;
    last_crc_ = calibration::Crc16Reflected2D(std::span<const uint8_t>(image.data(), bytes));
    (*this)[reg::kTbcError] = last_crc_ != command::kCrc.in(word) ? 1 : 0;
  }
  open_first_ = open_second_ = -1;
}

void Imx590Model::ShiftBank(uint8_t x, uint8_t y) {
  for (uint32_t i = 0; i < kSuperPixels; ++i) {
    uint8_t& spx = (*this)[reg::kBankFirst + kSpx + i];
    uint8_t& spy = (*this)[reg::kBankFirst + kSpy + i];
    spx = static_cast<uint8_t>(spx + x);
    spy = static_cast<uint8_t>(spy + y);
  }
}

void Imx590Model::Trigger() {
  if ((*this)[reg::kSyncSource] != 1) return;
  const uint8_t count = (*this)[reg::kTbcSequence + kBanks];
  cycle_left_ = count >= 1 && count <= kBanks ? count : 1;
  StartFrame();
}

void Imx590Model::FrameEnds() {
  const bool last = cycle_left_ <= 1;
  cycle_left_ = last ? 0 : cycle_left_ - 1;
  if (last) (*this)[reg::kTriggerTaken] = 0;
  if (FrameSink* sink = frame_sink()) sink->FrameEnded(sif_frame_);
  if (!last) StartFrame();
}

void Imx590Model::StartFrame() {
  const uint64_t frame = tof_frames_.size();
  const uint8_t bank = (*this)[reg::kTbcSequence + frame % 4] % kBanks;
  tof_frames_.push_back({frame, board().now(), bank});
  (*this)[reg::kTriggerTaken] = 1;
  frame_end_.Start(kFramePeriod);
  sif_frame_ = {.frame = frame, .start = board().now(), .latched = board().now()};
  if (FrameSink* sink = frame_sink()) sink->FrameStarted(sif_frame_);
}

std::array<uint8_t, Imx590Model::kMetadataBytes> Imx590Model::MetadataLine(
    const TofFrame& frame) const {
  std::array<uint8_t, kMetadataBytes> line{};
  for (unsigned i = 0; i < 4; ++i) line[i] = static_cast<uint8_t>(frame.frame >> (24 - 8 * i));
  line[4] = frame.bank;
  line[5] = static_cast<uint8_t>(Value({reg::kTemperature, 1}));
  const BankImage& image = banks_[frame.bank];
  for (unsigned i = 0; i < 4; ++i) line[6 + i] = image[kPeriod + i];
  return line;
}

}  // namespace rig::camera::sensors
