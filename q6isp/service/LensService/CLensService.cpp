// The lens service's object: construction, the settings that a channel keeps (run mode, open-loop
// position), the inline histories of lens control and the exposure filter, and Info.
#include "q6isp/service/LensService/CLensService.h"

#include <cstring>

#include "q6isp/service/service_lock.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/heap_array.h"

namespace {

/// The position-system type of run modes 1 to 9.
constexpr uint32_t kApsTypes[] = {2, 1, 2, 1, 0, 2, 2, 0, 1};

}  // namespace

// With capacity 1024 and guard 20 the window is 1024 - 20 - 1 = 1003 entries. `window_` is
// computed from `capacity_`, which must therefore stay declared ahead of it.
CLensService::CLensService(const char* name, CObject* parent, uint32_t capacity, uint32_t guard)
    : CObject(name, parent),
      capacity_(capacity != 0 ? capacity : HistoryCounters::kDefaultCapacity),
      window_(capacity_ - (guard != 0 ? guard : HistoryCounters::kDefaultGuard) - 1) {
  // Has to precede the loop, or it would wipe the two pointers placed in each channel. It also
  // leaves run mode, open-loop position and `matched` at 0 until something sets them.
  std::memset(channels_, 0, sizeof(channels_));
  for (sChannelState& channel : channels_) {
    channel.xyStorage =
        static_cast<sLenXYRecord*>(vrn::AllocateOrStop(capacity_, sizeof(sLenXYRecord)));
    channel.zHistory = new CHistoryRing<_sLenPositionZ>(capacity_, guard);
  }
  for (auto*& history : lensRecordHistories_) {
    history = new CHistoryRing<sLensRecordEntry>(capacity_, guard);
  }
  for (auto*& history : temperatureHistories_) {
    history = new CHistoryRing<sLensTemperatureEntry>(capacity_, guard);
  }
  queuedItems_ = static_cast<sLensCalibrationItem*>(
      vrn::AllocateOrStop(kQueuedItems, sizeof(sLensCalibrationItem)));
  lock_ = service_lock::Make();
  instance = this;
}

// Two kinds of ownership: blocks taken with AllocateOrStop go back through Deallocate, while the
// rings are deleted and free their own storage.
CLensService::~CLensService() {
  vrn::Deallocate(queuedItems_);
  for (sChannelState& channel : channels_) vrn::Deallocate(channel.xyStorage);
  service_lock::Return(lock_);
  for (sChannelState& channel : channels_) delete channel.zHistory;
  for (auto* history : lensRecordHistories_) delete history;
  for (auto* history : temperatureHistories_) delete history;
  instance = nullptr;
}

// The getters index with `channel` unchecked, whereas the setters silently drop a channel out of
// range.
uint32_t CLensService::GetApsRunMode(uint32_t channel) {
  service_lock::ServiceGuard guard(lock_);
  return channels_[channel].apsRunMode;
}

void CLensService::SetApsRunMode(uint32_t channel, eLCAbsolutePositionSystemMode mode) {
  if (channel >= kChannels) return;
  service_lock::ServiceGuard guard(lock_);
  channels_[channel].apsRunMode = mode;
}

uint32_t CLensService::GetApsType(uint32_t channel) {
  service_lock::ServiceGuard guard(lock_);
  const uint32_t mode = channels_[channel].apsRunMode;
  // Modes count from 1: mode 3 reads kApsTypes[2], which is 2. Mode 0, the state before any set,
  // and modes above 9 give 0, but so do modes 5 and 8, so a result of 0 does not prove that the
  // mode is unset. The mode is read directly because GetApsRunMode would take the lock a second
  // time.
  return mode >= 1 && mode <= std::size(kApsTypes) ? kApsTypes[mode - 1] : 0;
}

// The position is stored as given, with no conversion here.
void CLensService::SetLogicalOLPosFromDAC(uint32_t channel, uint16_t position) {
  if (channel >= kChannels) return;
  service_lock::ServiceGuard guard(lock_);
  channels_[channel].logicalOLPosition = position;
}

uint16_t CLensService::GetLogicalOLPosFromDAC(uint32_t channel) {
  service_lock::ServiceGuard guard(lock_);
  return channels_[channel].logicalOLPosition;
}

// No stage writes focal lengths to the service: a channel never has an entry.
bool CLensService::FocalLengthLatestGet(uint32_t /*channel*/, sLensFocalLengthEntry& /*entry*/) {
  // `entry` stays as the caller passed it, so only the result may be relied on.
  service_lock::ServiceGuard guard(lock_);
  return false;
}

// Null for an index out of range. The ring remains the service's and dies with it; no lock is
// taken, as the ring orders its one writer and its readers through its counters.
CHistoryRing<sLensRecordEntry>* CLensService::LensRecordHistory(uint32_t index) {
  return index < kLensRecordHistories ? lensRecordHistories_[index] : nullptr;
}

CHistoryRing<sLensTemperatureEntry>* CLensService::TemperatureHistory(uint32_t index) {
  return index < kTemperatureHistories ? temperatureHistories_[index] : nullptr;
}

// Hands out the handle without taking it. Whoever then takes it holds off the methods here that
// guard with the same lock.
RESOURCE CLensService::ServiceLock() { return lock_; }

// Reports channel 0 only, and prints nothing until an item has been matched; the result is 0
// either way.
int CLensService::Info() const {
  service_lock::ServiceGuard guard(lock_);
  const sChannelState& channel = channels_[0];
  if (channel.matched == 0) return 0;
  // A reference into the channel's state, not a copy, so the guard has to last through all the
  // prints to keep the lines from mixing two items.
  const sLensCalibrationItem& item = channel.matchedItem;
  CLogger::Print(" pSetFileList[%d].actuatorId = 0x%x\n", 0, item.actuatorId);
  CLogger::Print(" pSetFileList[%d].lensId = 0x%x\n", 0, item.lensId);
  CLogger::Print(" pSetFileList[%d].value.gravityFactor = %f\n", 0,
                 static_cast<double>(item.value.gravityFactor));
  CLogger::Print(" pSetFileList[%d].value.integratorInfo = 0x%x\n", 0, item.value.integratorInfo);
  CLogger::Print(" pSetFileList[%d].value.sensorID = 0x%x\n", 0, item.value.sensorID);
  CLogger::Print(" pSetFileList[%d].value.lensCoefficientsValid = 0x%d\n", 0,
                 item.value.lensCoefficientsValid);
  // The five coefficients are printed whatever `lensCoefficientsValid` holds; read them together
  // with the line above.
  for (int k = 0; k < 5; ++k) {
    CLogger::Print(" pSetFileList[%d].value.lensCoefficients[%d] = %f\n", 0, k,
                   static_cast<double>(item.value.lensCoefficients[k]));
  }
  return 0;
}
