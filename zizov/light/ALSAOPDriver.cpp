/*
 * Serves what light chips have in common: register access over the bus, the shared properties, the
 * wake hint and the residency of the power states. The chip's class handles its own property keys
 * first and passes the rest here; keys unknown here go on to the base services. A wake hint only
 * signals an event source, and the chip's wake() then runs from the run loop. The chip's start
 * must have set `loop_` before systemReady, which attaches the source to it.
 */
#include "zizov/light/ALSAOPDriver.h"

#include <cstring>

#include "zizov/SPU/service/log.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/wire/light.h"

namespace light {
namespace {

namespace property = spu::light::property;
constexpr uint64_t kResidencyId = 0x616C7300;  // 'als'
constexpr const char* kPowerStates[] = {"OFF", "ON"};
constexpr uint32_t kVerbose = 6;

}  // namespace

spu::Status ALSAOPDriver::init(RunLoop& loop) {
  device_.bindTargets();
  SPU_TRY(SPUService::init(loop));
  residency_.reset();
  return spu::kOk;
}

void ALSAOPDriver::systemReady(RunLoop&) {
  SPU_INFO("%s", "systemReady");
  // The source is set up before the callback is registered, since a hint may then signal it at
  // once.
  wake_source_.init<&ALSAOPDriver::RunWake>(this);
  wake_source_.attach(*loop_);
  SPUServiceDescriptor* hint = SPU_service_find_by_name("wakehint");
  // A failure here is only logged: without hints the sensor still starts when a report interval is
  // set.
  if (hint == nullptr ||
      SPU_service_register_data_callback(hint, &ALSAOPDriver::OnWakeHint, this, this) != spu::kOk)
    SPU_ERROR("no wake hints");
  if (!residency_.setUp(kResidencyId, "als", "VUZ Sensors", kPowerStates))
    SPU_ERROR("Couldn't register ioreporters");
}

void ALSAOPDriver::OnWakeHint(void* self, SPUServiceDescriptor*, const spu::Report&) {
  static_cast<ALSAOPDriver*>(self)->wake_source_.signal();
}

// The index follows kPowerStates. CT724's enableSensor does not call this, so short stops for a
// gain change are not recorded; the callers record the state they settle on.
void ALSAOPDriver::updatePowerStatistics() { residency_.setState(enabled_ ? 1 : 0); }

// The strings are kept by pointer, so they must outlive the driver, as literals do.
void ALSAOPDriver::setIdentity(uint32_t chip_id, const char* family, const char* chip,
                               const char* revision) {
  chip_id_ = chip_id;
  family_ = family;
  chip_ = chip;
  revision_ = revision;
}

// The chip id takes bytes 0 to 3 in memory order. The name starts at byte 4 and is cut or padded
// with zeros up to the last byte, which is left as it came. The record needs at least 5 bytes.
void ALSAOPDriver::identity(IdentityRecord record) {
  std::memcpy(record.data(), &chip_id_, sizeof(chip_id_));
  std::strncpy(reinterpret_cast<char*>(record.data()) + 4, chip_, record.size() - 5);
}

spu::Status ALSAOPDriver::readRegisters(uint16_t address, spu::MutableBytes out) {
  return device_.readRegister(address, out);
}

spu::Status ALSAOPDriver::writeRegisters(uint16_t address, spu::Bytes data) {
  return device_.writeRegister(address, data);
}

spu::Status ALSAOPDriver::getProperty(uint32_t key, Reply& reply, Context context) {
  if (log_level_ > kVerbose) SPU_INFO("%s: get Property key = 0x%x", "getProperty", key);
  switch (key) {
    case property::kRawValues:
      return reply.Set(raw_values_);
    case property::kTestMode:
      return reply.Set(test_mode_);
    case property::kFamily: {
      // Must come before the subtraction below, which would wrap around for a capacity of 0.
      if (reply.capacity() == 0) return spu::kBadArgument;
      // Leaves room for the terminator, which counts in the length: "Gorvale" gives 8 bytes, or
      // "Gor" and a 0 if the capacity is 4.
      const size_t length = std::min(std::strlen(family_), reply.capacity() - 1);
      std::memcpy(reply.buffer().data(), family_, length);
      reply.buffer()[length] = std::byte{0};
      reply.SetLength(length + 1);
      return spu::kOk;
    }
    case property::kChipId:
      return reply.Set(chip_id_);
    case property::kStarted:
      return reply.Set(started_);
    case property::kChannels:
      return reply.Set(channels_);
    case property::kHostMode:
      return reply.Set(host_mode_);
    default:
      return SensorService::getProperty(key, reply, context);
  }
}

/// What any light chip takes; the chip's class takes the rest first.
spu::Status ALSAOPDriver::setProperty(uint32_t key, Bytes data, Context context) {
  // `byte` reads data[0] with no check of its own.
  if (data.empty()) return spu::kBadArgument;
  auto byte = [&] { return std::to_integer<uint8_t>(data[0]); };
  switch (key) {
    case property::kReportInterval: {
      const std::optional<uint32_t> interval = base::Load<uint32_t>(data);
      if (!interval || data.size() != 4) return spu::kBadArgument;
      SPU_INFO("%s: set report interval %d, _wakeHintMode = %d", "setProperty",
               static_cast<int>(*interval), wake_hint_mode_);
      setReportIntervalProperty(*interval);
      // Comes after the interval, so that it records the state the interval led to.
      updatePowerStatistics();
      return spu::kOk;
    }
    case property::kRawValues:
      raw_values_ = byte();
      return spu::kOk;
    case property::kCalibration:
      SPU_INFO("%s: Recieve calibration data.", "setProperty");
      return loadCalibration(data);
    case property::kLogLevel: {
      const std::optional<uint32_t> level = base::Load<uint32_t>(data);
      if (!level) return spu::kBadArgument;
      log_level_ = *level;
      SPU_INFO("%s Setting log level = %d", "setProperty", static_cast<int>(log_level_));
      return spu::kOk;
    }
    case property::kAccepted:
      return spu::kOk;
    default:
      return SPUService::setProperty(key, data, context);
  }
}

}  // namespace light
