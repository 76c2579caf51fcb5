// The lens calibration of each channel: the module identity matched against the board's built-in
// table or the queued host items, the host's calibration items (stored, queued or dropped), and
// the logical lens position that the matched calibration gives a DAC code.
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/LensService/lens_calibration_tables.h"
#include "q6isp/service/service_lock.h"
#include "q6isp/wire/camera_service_commands.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

// Scale of the host's fixed-point numbers: they are divided by it on the way in and multiplied by
// it on the way out, so 1.5 travels as 98304.
constexpr float kFixedOne = 65536.0f;

}  // namespace

// Runs under the lock that SetSensorModuleInfo holds. A miss returns early and leaves the
// channel's earlier item and flag as they were.
void CLensService::MatchModule(sChannelState& channel, const sLensCalibrationItem* items,
                               uint32_t count) {
  const int index = lens_calibration::FirstModuleMatch(
      items, count, {channel.sensorId, channel.lensId, channel.actuatorId, channel.integratorId});
  if (index < 0) return;
  CLogger::Print(
      "Matched one here for the sensorId (%x) lenID (%d) actuatorId (%d) integratorId (%d) in "
      "item %d\n",
      channel.sensorId, channel.lensId, channel.actuatorId, channel.integratorId, index);
  // A copy by value, so later writes to the queue slots do not reach the channel.
  channel.matchedItem = items[index];
  channel.matched = 1;
}

void CLensService::SetSensorModuleInfo(uint32_t channel, uint32_t sensorId, uint32_t lensId,
                                       uint32_t actuatorId, uint32_t integratorId) {
  if (channel >= kChannels) return;
  service_lock::ServiceGuard guard(lock_);
  sChannelState& state = channels_[channel];
  state.sensorId = sensorId;
  state.lensId = lensId;
  state.actuatorId = actuatorId;
  state.integratorId = integratorId;
  // Set even when nothing matches below: from here on SetLensCalibrationInfo compares a new item
  // with this identity at once instead of queueing it.
  state.moduleValid = 1;
  const uint32_t board =
      CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
  const lens_calibration::sBoardTable table = lens_calibration::BuiltInTableOf(board);
  // A board with a built-in table does not fall back to the queue, even when no row of the table
  // fits. Board 0, used without an environment, has no table and so takes the queue.
  if (table.items != nullptr) {
    MatchModule(state, table.items, table.count);
  } else if (queuedCount_ != 0) {
    MatchModule(state, queuedItems_, queuedCount_);
  }
}

void CLensService::SetLensCalibrationInfo(
    uint32_t channel, const q6isp::wire::sCIspCmdChSensorLensCalibrationDataSet& command) {
  service_lock::ServiceGuard guard(lock_);
  // The slot index must stay below kQueuedItems. With 10 items queued the command is dropped
  // before anything is written, also for a channel whose module is known.
  if (queuedCount_ >= kQueuedItems) return;
  const uint32_t slot = queuedCount_;
  // The item is built in the next free slot, but belongs to the queue only once queuedCount_ is
  // raised. On the other paths the next command overwrites it.
  sLensCalibrationItem& item = queuedItems_[slot];
  item.lensId = command.lensId;
  item.actuatorId = command.actuatorId;
  item.value.sensorID = command.sensorID;
  // The field holds one byte, so 0x110 is stored as 0x10.
  item.value.integratorInfo = static_cast<uint8_t>(command.integratorInfo.get() & 0xFF);
  item.value.lensCoefficientsValid = 1;
  for (int k = 0; k < 5; ++k) {
    // For example, 3145728 / 65536 gives a knee of 48.0.
    item.value.lensCoefficients[k] =
        static_cast<float>(command.lensCoefficients[k].get()) / kFixedOne;
  }
  item.value.gravityFactor = static_cast<float>(command.gravityFactor.get()) / kFixedOne;

  sChannelState& state = channels_[channel];
  if (state.moduleValid == 0) {
    // The queue is shared and an item does not record its channel, so it can later match the
    // module of another one.
    ++queuedCount_;  // Kept for SetSensorModuleInfo.
    return;
  }
  // The first match stays: a later host item does not replace it.
  if (state.matched != 0) return;
  const lens_calibration::sModuleIdentity module{state.sensorId, state.lensId, state.actuatorId,
                                                 state.integratorId};
  if (!lens_calibration::MatchesInFull(item, module)) return;
  CLogger::Print(
      "Matched one here for the sensorId (0x%x) lenID (0x%x) actuatorId (%d) integratorId (%d) "
      "in item %d\n",
      state.sensorId, state.lensId, state.actuatorId, state.integratorId, slot);
  state.matchedItem = item;
  state.matched = 1;
}

void CLensService::GetLensCalibrationInfo(
    uint32_t channel, q6isp::wire::sCIspCmdChSensorLensCalibrationDataGet& reply) {
  service_lock::ServiceGuard guard(lock_);
  const sChannelState& state = channels_[channel];
  // Without a match only `valid` is written; the reply's other fields keep what the caller had in
  // them.
  if (state.moduleValid == 0 || state.matched == 0) {
    reply.valid = 0;
    return;
  }
  const sLensCalibrationItem& item = state.matchedItem;
  reply.valid = 1;
  reply.lensId = item.lensId;
  reply.actuatorId = item.actuatorId;
  reply.sensorID = item.value.sensorID;
  reply.integratorInfo = item.value.integratorInfo;
  for (int k = 0; k < 5; ++k) {
    reply.lensCoefficients[k] =
        base::SaturateCast<int32_t>(item.value.lensCoefficients[k] * kFixedOne);
  }
  reply.gravityFactor = base::SaturateCast<uint32_t>(item.value.gravityFactor * kFixedOne);
}

// The pointer leads into the channel's own state, so a later match changes the values behind it.
const sLenCharacterizationData* CLensService::GetLenCharacterizationData(uint32_t channel) {
  if (channel >= kChannels) return nullptr;
  const sChannelState& state = channels_[channel];
  return state.matched != 0 ? &state.matchedItem.value
                            : &lens_calibration::kDefaultCharacterization;
}

int CLensService::GetLenPosition(float& position, uint32_t channel, uint32_t dacCode,
                                 float gravity) {
  if (channel >= kChannels || channels_[channel].matched == 0) return -1;
  const sLenCharacterizationData& value = channels_[channel].matchedItem.value;
  const float v = static_cast<float>(dacCode) - value.gravityFactor * gravity;
  float p = 0.0f;
  if (v > 255.0f) {
    p = 255.0f;
  } else if (v >= 0.0f) {
    // Rounds halves up: 62.5 gives 63. The sum is formed in double because in float a value just
    // below one half would round up to 1. A negative v skips both branches and leaves p at 0.
    p = static_cast<float>(std::trunc(static_cast<double>(v) + 0.5));
  }
  const float* c = value.lensCoefficients;
  // A p equal to the knee takes the upper segment. With c = {48, 2956.4, 0.1069, 2919.8, 0.9021},
  // a gravity factor of 36.67, code 100 and gravity 1, v is 63.33, p is 63 and the result is
  // 2919.8 + 63 * 0.9021, about 2976.6.
  position = p < c[0] ? c[1] + p * c[2] : c[3] + p * c[4];
  return 0;
}
