/*
 * Runs the AD5860 as a graph node whose state changes wait on a configured flag and whose power
 * steps drive one mode field in the chip. The flag arrives through _setProperty, which puts the
 * chip in standby before the flag changes; _performStateChange then wakes the chip on the way up
 * and returns it to standby on the way down. Mode writes pass through SetMode and the two register
 * methods, which need the device that start() looks up.
 */
#include "zizov/audio/codec/AD5860.h"

#include <cstring>

#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/audio/core/states.h"

namespace audio {
namespace {

constexpr uint8_t kPowerModeRegister = 2;
constexpr uint8_t kModeMask = 0x03, kNormal = 0, kStandby = 1;
constexpr uint32_t kLastRegister = 0xD0;

#define AD5860_LOG(...) SPU_log(kLogLevel, "AD5860", __LINE__, __VA_ARGS__)

const char* ChangeName(uint32_t type) {
  switch (type) {
    case change::kUpToPreWarm0:
      return "up2_pw0";
    case change::kUpToPreWarm1:
      return "up2_pw1";
    case change::kUpToPowered:
      return "up2_on";
    case change::kUpToRunning:
      return "up2_run";
    case change::kDownToPowered:
      return "down2_on";
    case change::kDownToPreWarm1:
      return "down2_pw1";
    case change::kDownToPreWarm0:
      return "down2_pw0";
    case change::kDownToIdle:
      return "down2_idl";
    default:
      return "???";
  }
}

}  // namespace

AD5860Device::AD5860Device(FourCC identifier, FourCC nodeClass, VelmoAOPAudioPropertyTable& table,
                           uint32_t busDevice)
    : VelmoAOPAudioNode(identifier, nodeClass, table, false), busDevice_(busDevice) {}

Status AD5860Device::start() {
  const Status status = VelmoAOPAudioNode::start();
  // The lookup runs even if the base start failed, and the base's status is returned once the
  // device is found.
  device_ = AOP_get_target().ioDevice(busDevice_);
  if (device_ == nullptr) return kNoDevice;
  device_->configureTarget(0);
  return status;
}

Status AD5860Device::checkIfReadyForStateChange(FourCC clientId, FourCC state, bool* outUp) {
  // The refusal comes before the base class is asked, so *outUp stays unwritten.
  if (configured_ == 0) return kNotReady;
  return VelmoAOPAudioNode::checkIfReadyForStateChange(clientId, state, outUp);
}

Status AD5860Device::_setProperty(uint32_t id, const void* data, size_t size) {
  if (id != kConfiguredProperty) return VelmoAOPAudioNode::_setProperty(id, data, size);
  AUDIO_REQUIRE_PTR(data, kBadArgument);
  AUDIO_REQUIRE(size >= sizeof(uint32_t), kBadArgument);
  uint32_t word;
  std::memcpy(&word, data, sizeof word);
  const uint8_t configured = word != 0 ? 1 : 0;
  // SetMode is called directly because forceStandbyMode would refuse while configured_ is still 0.
  // The flag moves only after the write succeeds, so a failed request can be repeated. Writing 1
  // and then 7 is no change, as both count as 1.
  if (configured != configured_) {
    // Standby comes first either way, also for the write that configures the chip.
    if (const Status status = SetMode(kStandby); status != kOk) {
      AD5860_LOG("%s::force standby mode failed: %x\n", "_setProperty", status);
      return status;
    }
  }
  configured_ = configured;
  return VelmoAOPAudioNode::_setProperty(id, data, size);
}

Status AD5860Device::CheckAccess(const char* function, const void* address, const void* data,
                                 uint32_t* outRegister) {
  const char* problem = nullptr;
  // Null is tested before the address byte is read. The limit is inclusive: 0xD0 passes and 0xD1
  // is refused.
  if (address == nullptr) {
    problem = "invalid address pointer";
  } else if (*static_cast<const uint8_t*>(address) > kLastRegister) {
    problem = "invalid data address";
  } else if (data == nullptr) {
    problem = "data pointer is invalid";
  }
  if (problem != nullptr) {
    AD5860_LOG("%s::%s", function, problem);
    return kBadArgument;
  }
  if (device_ == nullptr) return kNoDevice;
  *outRegister = *static_cast<const uint8_t*>(address);
  return kOk;
}

Status AD5860Device::_readRegister(const void* address, size_t, void* out, size_t size) {
  uint32_t reg = 0;
  if (const Status status = CheckAccess("_readRegister", address, out, &reg); status != kOk)
    return status;
  return device_->readRegister(reg, {static_cast<std::byte*>(out), size});
}

Status AD5860Device::_writeRegister(const void* address, size_t, const void* data, size_t size) {
  uint32_t reg = 0;
  if (const Status status = CheckAccess("_writeRegister", address, data, &reg); status != kOk)
    return status;
  return device_->writeRegister(reg, {static_cast<const std::byte*>(data), size});
}

Status AD5860Device::SetMode(uint8_t mode) {
  uint8_t value = 0;
  SPU_TRY(_readRegister(&kPowerModeRegister, 1, &value, 1));
  // Keeps the other six bits of the register: 0x3C becomes 0x3D for standby and 0x3C again for
  // normal. The mode is not masked, so it must fit in two bits.
  const uint8_t written = static_cast<uint8_t>((value & ~kModeMask) | mode);
  SPU_TRY(_writeRegister(&kPowerModeRegister, 1, &written, 1));
  return kOk;
}

Status AD5860Device::forceStandbyMode(bool enter) {
  if (configured_ == 0) {
    AD5860_LOG("%s::cannot force standby mode because device is not configured yet\n",
               "forceStandbyMode");
    return kNotReady;
  }
  const Status status = SetMode(enter ? kStandby : kNormal);
  if (status != kOk)
    AD5860_LOG("%s::failed to %s standby mode: %x\n", "forceStandbyMode", enter ? "enter" : "exit",
               status);
  return status;
}

Status AD5860Device::_performStateChange(uint32_t type, bool* outPending) {
  *outPending = false;
  Status status = kOk;
  // Just these two changes touch the chip: it wakes on reaching powered from below and sleeps on
  // dropping to pre-warm 1. The write precedes the base class's work, so a failed write ends the
  // change before the base sees it.
  if (type == change::kUpToPowered) status = forceStandbyMode(false);
  if (type == change::kDownToPreWarm1) status = forceStandbyMode(true);
  if (status != kOk) {
    AD5860_LOG("%s::failed set state: %s, ret = %x\n", "_performStateChange", ChangeName(type),
               status);
    return status;
  }
  return VelmoAOPAudioNode::_performStateChange(type, outPending);
}

}  // namespace audio
