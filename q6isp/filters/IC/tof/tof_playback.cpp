// Playback: the hardware configuration that starts a sequence set, the writing of one frame or
// offset frame into its bank, the per-bank images that record what each bank holds, and the bank
// context of the coming transmitter-bank-context cycle.
#include <algorithm>
#include <cstring>

#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/bases/CTOFSensor.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "q6isp/filters/IC/tof/CTofSequencer.h"
#include "q6isp/filters/IC/tof/tof_frame_math.h"
#include "q6isp/filters/IC/tof/tof_log.h"

namespace q6isp::tof {
namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/tof/tof_playback";

constexpr uint8_t kTorchProjectorState = 4;
constexpr uint8_t kEmptySlot = 4;
constexpr uint8_t kKeepBankBytes = 255;
constexpr uint8_t kSpxLimit = 140;  ///< A shifted column address from here on is logged.
constexpr uint8_t kSpyLimit = 180;  ///< A shifted row address above this, or 0, is logged.
constexpr uint32_t kOverrideSet = 1u << 31;
constexpr uint32_t kOverrideIntensity = 0xFFFF;

/// What an offset frame's flag bit copies of the global configuration.
struct GlobalFieldRow {
  uint32_t flag;
  size_t offset;
  size_t bytes;
};
constexpr GlobalFieldRow kGlobalFields[] = {
    {tof_offset_flags::kIntensity, tof_global::kIntensity, 2},
    {tof_offset_flags::kWord132, tof_global::kWord132, 2},
    {tof_offset_flags::kByte134, tof_global::kByte134, 1},
    {tof_offset_flags::kModulation, 0, sizeof(sCIspTofPriModulation)},
    {tof_offset_flags::kSecondBlock, offsetof(sCIspTofGlobalConfig, dithering),
     sizeof(sCIspTofDithering)},
    {1u << 7, 135, 1},
    {1u << 8, 136, 1},
    {tof_offset_flags::kRep, tof_global::kRep, 1},
    {1u << 10, 138, 1},
    {1u << 11, 139, 1},
    {1u << 12, 140, 1},
    {1u << 13, 141, 1},
    {tof_offset_flags::kBytes142, tof_global::kBytes142, 9},
};

uint16_t Swap16(uint16_t value) { return static_cast<uint16_t>(value << 8 | value >> 8); }
uint32_t Swap32(uint32_t value) { return __builtin_bswap32(value); }

uint16_t LittleEndianAt(const void* at) {
  const auto* bytes = static_cast<const uint8_t*>(at);
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

}  // namespace

bool CTofSequencer::Streaming() {
  CTOFSensor* sensor = host_->TofSensor();
  return sensor != nullptr && sensor->IsStreamingGet() != 0;
}

bool CTofSequencer::IsDnlActive() {
  CTOFSensor* sensor = host_->TofSensor();
  return sensor != nullptr && sensor->SpecialFn(7, 0, 0, 0) != 0;
}

uint32_t CTofSequencer::SetTofBankOverride(uint32_t param1, uint32_t param2) {
  CLogger::Print("%s:%d param1=%d param2=%d\n", __func__, __LINE__, param1, param2);
  if (param1 == 0) {
    for (uint32_t b = 0; b < kTofBanks; ++b) laserEnable_[b] = (param2 >> b) & 1;
  }
  return 0;
}

// ---- Playback order.

const sCIspTofFrameSeqHeader* CTofSequencer::NextInPlayback(const sCIspTofFrameSeqHeader* node,
                                                            uint32_t* sequence,
                                                            uint32_t* repeat) const {
  if (node == nullptr || sequenceCount_ == 0) return nullptr;
  if (node->next != nullptr) return node->next;
  if (*repeat + 1 < table_[*sequence].record.repeat) {
    ++*repeat;
    return table_[*sequence].head;
  }
  *repeat = 0;
  *sequence = (*sequence + 1) % sequenceCount_;
  return table_[*sequence].head;
}

void CTofSequencer::Advance() {
  current_ = const_cast<sCIspTofFrameSeqHeader*>(
      NextInPlayback(current_, &currentSequence_, &currentRepeat_));
}

uint32_t CTofSequencer::TofFrameSeqSetHwTbcConfig(uint32_t skip) {
  uint32_t sequence = currentSequence_;
  uint32_t repeat = currentRepeat_;
  const sCIspTofFrameSeqHeader* node = current_;
  for (uint32_t i = 0; i < skip; ++i) node = NextInPlayback(node, &sequence, &repeat);
  sCIspTofTransmitterBankContext context{};
  std::fill(std::begin(context.bytes), std::begin(context.bytes) + kTofBanks, kEmptySlot);
  const uint32_t slots = std::min<uint32_t>(tbc_, kTofBanks);
  for (uint32_t i = 0; i < slots && node != nullptr; ++i) {
    context.bytes[i] = node->params.bank;
    node = NextInPlayback(node, &sequence, &repeat);
  }
  context.bytes[kTofBanks] = tbc_;
  CTOFSensor* sensor = host_->TofSensor();
  return sensor != nullptr ? sensor->TofTbcSeqSet(&context) : 1;
}

// ---- The bank images.

void CTofSequencer::TofCopyOffsetFrameFields(const sCIspTofGlobalConfig* from,
                                             sCIspTofGlobalConfig* to, uint32_t flags) {
  const auto* source = reinterpret_cast<const uint8_t*>(from);
  auto* destination = reinterpret_cast<uint8_t*>(to);
  for (const GlobalFieldRow& row : kGlobalFields) {
    if ((flags & row.flag) != 0)
      std::memcpy(destination + row.offset, source + row.offset, row.bytes);
  }
}

void CTofSequencer::ApplyOffsetToNext(const sCIspTofFrameSeqOffsetFrame& frame,
                                      sCIspTofFrameConfig& next) {
  const uint32_t bank = frame.header.params.bank;
  const auto dx = static_cast<int8_t>(frame.shift.x);
  const auto dy = static_cast<int8_t>(frame.shift.y);
  sCIspTofBankSpCfg& spots = next.bankConfig.spCfg;
  if ((frame.flags & tof_offset_flags::kShift) != 0 && (dx != 0 || dy != 0)) {
    for (uint32_t i = 0; i < sCIspTofBankSpCfg::kCount; ++i) {
      spots.spx[i] = static_cast<uint8_t>(spots.spx[i] + dx);
      spots.spy[i] = static_cast<uint8_t>(spots.spy[i] + dy);
      // Positions off the array are reported and still written: the sensor clips them.
      if (spots.spx[i] >= kSpxLimit) {
        TOF_ERROR("nextFrameConfigs[%u].spCfg.spx[%u] = %u, deltaX = %d\n", bank, i, spots.spx[i],
                  dx);
      } else if (spots.spy[i] == 0 || spots.spy[i] > kSpyLimit) {
        TOF_ERROR("nextFrameConfigs[%u].spCfg.spy[%u] = %u, deltaY = %d\n", bank, i, spots.spy[i],
                  dy);
      }
    }
  }
  if ((frame.flags & tof_offset_flags::kBankBytes) != 0 && frame.bankBytes[0] < kKeepBankBytes &&
      frame.bankBytes[1] < kKeepBankBytes) {
    spots.refSpx[0] = frame.bankBytes[0];
    spots.refSpx[1] = frame.bankBytes[1];
  }
  TofCopyOffsetFrameFields(&frame.hostGlobal, &next.globalConfig, frame.flags);
  if ((frame.agile.flags & sCIspTofOffsetFrameInternal::kOffsetWordsGiven) != 0) {
    next.bankConfig.TP = Swap32(frame.agile.offsetWordA);
    next.bankConfig.TE = Swap32(frame.agile.offsetWordB);
  }
}

void CTofSequencer::TofFrameSeqUpdateFWBankConfig(const sCIspTofFrameSeqHeader* node) {
  const uint32_t bank = node->params.bank;
  if (bank >= kTofBanks) return;
  sCIspTofFrameConfig& next = nextImage_[bank];
  if (node->kind == kTofFullFrame) {
    next = reinterpret_cast<const sCIspTofFrameSeqFrame*>(node)->host;
  } else if (node->kind == kTofOffsetFrame) {
    const auto& frame = *reinterpret_cast<const sCIspTofFrameSeqOffsetFrame*>(node);
    next = lastApplied_[bank];
    ApplyOffsetToNext(frame, next);
    // Relative offset frames move the base; absolute ones do not.
    if ((frame.flags & tof_offset_flags::kAbsoluteShift) == 0) lastApplied_[bank] = next;
  }
  next.bankConfig.frameNumber = static_cast<uint16_t>(node->frameNumber);
}

// ---- Writing one frame.

uint32_t CTofSequencer::WriteOffsetFrame(const sCIspTofFrameSeqOffsetFrame& frame, bool* changed,
                                         uint16_t* intensity, bool* intensityCounts) {
  CTOFSensor& sensor = *host_->TofSensor();
  const uint32_t bank = frame.header.params.bank;
  sCIspTofBankXyShiftParams shift = frame.shift;
  if ((frame.flags & tof_offset_flags::kAbsoluteShift) != 0) {
    shift.x = static_cast<uint8_t>(shift.x - previousShift_[bank].x);
    shift.y = static_cast<uint8_t>(shift.y - previousShift_[bank].y);
  }
  sCIspTofOffsetFrameInternal agile = frame.agile;
  if (sensor.TofBankXyShiftSet(&frame.header.params, changed, &shift, frame.bankBytes,
                               frame.header.frameNumber, frame.flags, &agile) == 0) {
    previousShift_[bank] = frame.shift;
  }
  const uint32_t result =
      HardwareLayoutCurrent()
          ? sensor.TofGlobalConfigSet(&frame.hwGlobal.current, changed, frame.flags)
          : sensor.TofGlobalConfigSet(&frame.hwGlobal.es1, changed, frame.flags);
  if (result != 0) return result;
  *intensity = HardwareLayoutCurrent() ? LaserIntensityOf(frame.hwGlobal.current)
                                       : LittleEndianAt(frame.hwGlobal.es1.reserved61);
  *intensityCounts = (frame.flags & tof_offset_flags::kIntensity) != 0;
  return 0;
}

uint32_t CTofSequencer::WriteFrame(sCIspTofFrameSeqFrame& frame, bool* changed,
                                   uint16_t* intensity) {
  CTOFSensor& sensor = *host_->TofSensor();
  const uint32_t bank = frame.header.params.bank;
  const uint16_t number = Swap16(static_cast<uint16_t>(frame.header.frameNumber));
  bool globalChanged = false;
  uint32_t result = 0;
  if (HardwareLayoutCurrent()) {
    std::memcpy(frame.hw.current.bankConfig.bankWord, &number, sizeof number);
    result = sensor.TofBankConfigSet(&frame.header.params, changed, &frame.hw.current.bankConfig);
    if (result != 0) return result;
    result = sensor.TofGlobalConfigSet(&frame.hw.current.globalConfig, &globalChanged,
                                       tof_offset_flags::kAll);
    *intensity = LaserIntensityOf(frame.hw.current.globalConfig);
  } else {
    std::memcpy(frame.hw.es1.bankConfig.bankWord, &number, sizeof number);
    result = sensor.TofBankConfigSet(&frame.header.params, changed, &frame.hw.es1.bankConfig);
    if (result != 0) return result;
    result = sensor.TofGlobalConfigSet(&frame.hw.es1.globalConfig, &globalChanged,
                                       tof_offset_flags::kAll);
    *intensity = LittleEndianAt(frame.hw.es1.globalConfig.reserved61);
  }
  if (result != 0) return result;
  *changed = *changed || globalChanged;
  if (bank < kTofBanks) previousShift_[bank] = {};
  return 0;
}

uint32_t CTofSequencer::TofFrameSeqSetFrame(sCIspTofFrameSeqHeader* node) {
  CTOFSensor* sensor = host_->TofSensor();
  if (sensor == nullptr) return 1;
  if (node->kind != kTofFullFrame && node->kind != kTofOffsetFrame) return 1;
  TofFrameSeqUpdateFWBankConfig(node);
  sensor->TofEnableI2CCutoffDetection();
  bool changed = false;
  uint16_t intensity = 0;
  bool intensityCounts = true;
  const uint32_t result =
      node->kind == kTofOffsetFrame
          ? WriteOffsetFrame(*reinterpret_cast<sCIspTofFrameSeqOffsetFrame*>(node), &changed,
                             &intensity, &intensityCounts)
          : WriteFrame(*reinterpret_cast<sCIspTofFrameSeqFrame*>(node), &changed, &intensity);
  if (result != 0) return result;
  (void)sensor->TofI2CCutoffDetectionVerify();
  if (intensityCounts && useFrameLaserIntensity_ != 0) {
    laserOverride_ = static_cast<int32_t>(kOverrideSet | intensity);
  }
  const uint32_t bank = node->params.bank;
  if (changed && bank < kTofBanks) ++bankUpdates_[bank];
  return 0;
}

// ---- The hardware configuration.

void CTofSequencer::PauseOnce(bool* paused) {
  if (*paused || !Streaming()) return;
  if (CISPTimer* timer = host_->IspTimer(false)) timer->Stop();
  host_->TofSensor()->TofPauseStreaming(true);
  *paused = true;
}

void CTofSequencer::SetBankLaser(uint32_t bank) {
  CStrobeDriver* laser = host_->Laser();
  if (laser == nullptr) return;
  if (useFrameLaserIntensity_ == 0) {
    if (traits_.laserEnableMask && bank < kTofBanks && laserEnable_[bank] == 0) {
      (void)laser->TofSetLaserIntensity(0);
    } else {
      (void)laser->TofSetBankLaserIntensity(static_cast<uint8_t>(bank));
    }
    return;
  }
  if (laserOverride_ != -1 && (static_cast<uint32_t>(laserOverride_) & kOverrideSet) != 0) {
    (void)laser->TofSetLaserIntensity(static_cast<uint16_t>(laserOverride_ & kOverrideIntensity));
    laserOverride_ = static_cast<int32_t>(static_cast<uint32_t>(laserOverride_) & ~kOverrideSet);
  }
}

uint32_t CTofSequencer::TofFrameSeqConfigureHW() {
  CTOFSensor* sensor = host_->TofSensor();
  if (sensor == nullptr) return 1;
  const bool streaming = Streaming();
  CStrobeDriver* laser = host_->Laser();
  if (!streaming && laser != nullptr) {
    const uint32_t state = laser->ProjectorState(false, nullptr);
    (void)laser->Reset();
    if (state == kTorchProjectorState) laser->LEDTorchControl(0);
  }
  if (traits_.statePllMultiplier) {
    if (agileUpdateState_ != 0 || agileActive_ != 0) {
      TofFrameSeqUpdateFramesDuration(&agile_);
      agileUpdateState_ = 0;
    }
    pllMultiplier_ = static_cast<uint16_t>(sensor->TofReservedGet());
  } else if (agileActive_ != 0) {
    TofAgileClockingParamsUpdate();
    agileActive_ = 0;
  }
  bool paused = false;
  for (uint32_t b = 0; b < kTofBanks; ++b) {
    if ((preloadMask_ & (1u << b)) == 0) continue;
    PauseOnce(&paused);
    const uint32_t result = TofFrameSeqSetFrame(&preload_[b].header);
    if (result != 0) {
      TOF_ERROR("TofFrameSeqSetFrame failed\n");
      return result;
    }
    preload_[b] = {};
    preload_[b].header.kind = kTofFullFrame;
  }
  preloadMask_ = 0;
  for (uint32_t b = 0; b < kTofBanks; ++b) {
    sCIspTofFrameSeqHeader* first = firstFrameOfBank_[b];
    if (first == nullptr || first->kind != kTofFullFrame) continue;
    PauseOnce(&paused);
    const uint32_t result = TofFrameSeqSetFrame(first);
    if (result != 0) {
      TOF_ERROR("TofFrameSeqSetFrame failed\n");
      return result;
    }
  }
  if (table_[0].head != nullptr) SetBankLaser(table_[0].head->params.bank);
  const uint32_t result = TofFrameSeqSetHwTbcConfig(0);
  if (result != 0) {
    TOF_ERROR("TofFrameSeqSetHwTbcConfig failed\n");
    return result;
  }
  (void)TofInitCtrlLoop();
  if (streaming && paused) {
    sensor->TofPauseStreaming(false);
    if (sensor->SyncModeGet() == kSyncInternalFrame) (void)TofStartInternalFSyncTimer();
  }
  return 0;
}

// ---- The bias loop's set-up.

uint32_t CTofSequencer::TofInitCtrlLoop() {
  CTOFSensor* sensor = host_->TofSensor();
  if (sensor == nullptr) return 0;
  loop_->Initialise(calData_, host_);
  (void)sensor->SpecialFn(2, 0, 0, 0);
  return 0;
}

}  // namespace q6isp::tof
