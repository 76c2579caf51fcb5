// The supervisor's life cycle, its commands and its properties.
#include "zizov/ranging/supervisor/ZerithSupervisor.h"

#include <cstring>

#include "zizov/SPU/service/SPUEndpoint.h"
#include "zizov/SPU/service/descriptor.h"
#include "zizov/aopfw/services.h"
#include "zizov/ranging/supervisor/ZerithLog.h"

namespace zerith {

namespace sv = spu::wire::zerith_supervisor;

namespace {

constexpr base::Micros kCheckInPeriod{5'000'000};
constexpr uint8_t kEmulatedResponse = 0, kEmulatedEvent = 1, kEmulatedPair = 2;
constexpr size_t kEmulatedPacketBytes = 133;
constexpr size_t kResponseBytes = 24, kPairBytes = 16;
constexpr std::array<uint8_t, 28> kDescriptor{
    0x06, 0x00, 0xFF, 0x09, 0x1B, 0xA1, 0x01, 0x95, 0x01, 0x06, 0x00, 0xFF, 0x09, 0x23,
    0xA1, 0x00, 0x06, 0x17, 0xFF, 0x09, 0x01, 0x76, 0x00, 0x10, 0x81, 0x02, 0xC0, 0xC0};

/// The first log line of each command that has one.
const char* CommandName(uint32_t opcode) {
  switch (opcode) {
    case sv::command::kPassthrough:
      return "ZerithPassthrough!";
    case sv::command::kNewServiceRequest:
      return "NewServiceRequest!";
    case sv::command::kTriggerStart:
      return "TriggerRangingStart!";
    case sv::command::kTriggerStop:
      return "TriggerRangingStop!";
    case sv::command::kCancelServiceRequest:
      return "CancelServiceRequest!";
    case sv::command::kHello:
      return "HelloCommand!";
    case sv::command::kPowerStats:
      return "GetPowerStatsCommand";
    case sv::command::kResetJobs:
      return "ResetJobs";
    case sv::command::kGoodbye:
      return "APGoodbye";
    case sv::command::kEmulatedChipPacket:
      return "EmulatedZerithPacket!";
    case sv::command::kEmulatedBluetoothPacket:
      return "EmulatedBTPacket!";
    default:
      return nullptr;
  }
}

template <typename T>
spu::Status Exactly(spu::Bytes data, T& value, const char* name) {
  if (data.size() != sizeof(T)) {
    ZERITH_ERROR("%s: propertyDataSize too small.", name);
    return spu::kBadArgument;
  }
  std::memcpy(&value, data.data(), sizeof(T));
  return spu::kOk;
}

}  // namespace

AOPZerithSupervisor::AOPZerithSupervisor() : scheduler_(handle_, *this) {
  hub_converter_.setLog(Log, false);
  bluetooth_converter_.setLog(Log, false);
}

// Life cycle.

spu::Status AOPZerithSupervisor::init(RunLoop& loop) {
  ZERITH_INFO("VelmoAOPZerithSupervisor init");
  loop_ = &loop;
  check_in_timer_.init<&AOPZerithSupervisor::CheckInExpired>(this);
  loop.addEventSource(check_in_timer_);
  check_in_timer_.enable();
  bluetooth_clock_timer_.init<&AOPZerithSupervisor::BluetoothClockSilent>(this);
  loop.addEventSource(bluetooth_clock_timer_);
  bluetooth_clock_timer_.enable();
  return SPUService::init(loop);
}

spu::Status AOPZerithSupervisor::start(RunLoop&) {
  ZERITH_INFO("VelmoAOPZerithSupervisor start");
  return spu::kOk;
}

void AOPZerithSupervisor::systemReady(RunLoop& loop) {
  SPUServiceDescriptor* zerith = SPU_service_find_by_name("zerith");
  if (zerith == nullptr) {
    ZERITH_ERROR("Failed to find ZerithService.");
    return;
  }
  zerith_ = zerith;
  handle_.setUp(loop, zerith, *this);
  ZERITH_INFO("Zerith Scheduler Init");
}

void AOPZerithSupervisor::endpointNotification(SPUEndpoint& endpoint, spu::EndpointEvent kind,
                                               uint32_t value) {
  if (kind == spu::EndpointEvent::kAttached && value == spu::endpoint_key::kBluetooth) {
    spmi_device_ = &endpoint;
    return;
  }
  SPUService::endpointNotification(endpoint, kind, value);
}

spu::Status AOPZerithSupervisor::getReportDescriptor(Reply& reply) {
  return reply.SetBytes(std::as_bytes(std::span(kDescriptor)));
}

// Commands.

void AOPZerithSupervisor::dispatchCommand(SPUCommand& command) {
  if (command.opcode < sv::command::kNewServiceRequest ||
      command.opcode > sv::command::kCancelServiceRequest)
    return SPUService::dispatchCommand(command);
  std::array<std::byte, spu::kMaxReplyLength> local;
  Reply reply = command.reply.capacity() != 0 ? Reply(command.reply.buffer()) : Reply(local);
  const Status status = handleCommand(command.opcode, command.in, reply, command.context);
  command.reply.SetLength(reply.length());
  SPU_command_complete(&command, status, reply.bytes());
}

spu::Status AOPZerithSupervisor::handleCommand(uint32_t opcode, Bytes in, Reply& reply,
                                               Context context) {
  if (opcode == spu::opcode::kLinkMessage) {
    if (context.identity() != spmi_device_ || spmi_device_ == nullptr) return spu::kNotPermitted;
    if (zerith_ == nullptr) return spu::kNotFound;
    const ScopedLock held(lock_);
    return SpmiPacket(in, false);
  }
  if (CommandName(opcode) == nullptr && opcode != sv::command::kEcho &&
      opcode != sv::command::kCheckIn) {
    ZERITH_ERROR("Unknown packetType sent to processCommand %d.", static_cast<int>(opcode));
    return SPUService::handleCommand(opcode, in, reply, context);
  }
  if (zerith_ == nullptr) return spu::kNotFound;
  if (const char* name = CommandName(opcode))
    ZERITH_INFO("Received ZerithSupervisorCommand::%s", name);
  const ScopedLock held(lock_);
  return RunCommand(opcode, in, reply);
}

spu::Status AOPZerithSupervisor::RunCommand(uint32_t opcode, Bytes in, Reply& reply) {
  switch (opcode) {
    case sv::command::kEcho:
      return Echo(in, reply);
    case sv::command::kPassthrough:
      reply.SetLength(0);
      return handle_.send(in);
    case sv::command::kNewServiceRequest:
      return NewServiceRequest(in, reply);
    case sv::command::kTriggerStart:
      return TriggerStart(in, reply);
    case sv::command::kTriggerStop:
      return TriggerStop(in, reply);
    case sv::command::kCancelServiceRequest:
      return Cancel(in, reply);
    case sv::command::kHello:
      return handle_.sendHelloCommand();
    case sv::command::kPowerStats:
      reply.SetLength(0);
      return handle_.getPowerStats();
    case sv::command::kResetJobs:
      ResetJobs();
      return spu::kOk;
    case sv::command::kCheckIn:
      check_in_timer_.cancel();
      check_in_timer_.arm(kCheckInPeriod);
      return spu::kOk;
    case sv::command::kGoodbye:
      Goodbye();
      return spu::kOk;
    case sv::command::kEmulatedChipPacket:
      return EmulatedChipPacket(in);
    case sv::command::kEmulatedBluetoothPacket:
      if ((spmi_settings_ & sv::spmi_settings::kProcess) != 0) {
        ZERITH_INFO("   SPMI routing is ON. Ignoring emulated packet.");
        return spu::kOk;
      }
      return SpmiPacket(in, true);
    default:
      return spu::kUnsupported;
  }
}

spu::Status AOPZerithSupervisor::Echo(Bytes in, Reply& reply) {
  if (reply.capacity() == 0) return spu::kError;
  return reply.SetBytes(in.first(std::min(in.size(), reply.capacity())));
}

spu::Status AOPZerithSupervisor::EmulatedChipPacket(Bytes in) {
  if (in.size() != kEmulatedPacketBytes) {
    ZERITH_ERROR("inBufferSize != sizeof(EmulatedZerithPacket)");
    return spu::kBadArgument;
  }
  ZERITH_INFO("inBufferSize == sizeof(EmulatedZerithPacket), proceeding...");
  const Bytes message = in.subspan(1);
  switch (std::to_integer<uint8_t>(in[0])) {
    case kEmulatedResponse:
      handleChipMessage(AOPZerithServiceHandle::MessageKind::kResponse,
                        message.first(kResponseBytes));
      break;
    case kEmulatedEvent:
      handleChipMessage(AOPZerithServiceHandle::MessageKind::kEvent,
                        message.first(sv::kMessageRecordBytes));
      break;
    case kEmulatedPair:
      handleChipMessage(AOPZerithServiceHandle::MessageKind::kTimeSyncPair,
                        message.first(kPairBytes));
      break;
    default:
      break;
  }
  return spu::kOk;
}

spu::Status AOPZerithSupervisor::Fail(Reply& reply, Status status, const Notification& record) {
  if (reply.capacity() >= sizeof(Notification)) {
    (void)reply.Set(record);
  } else {
    reply.SetLength(0);
  }
  return status;
}

void AOPZerithSupervisor::CheckInExpired() {
  ZERITH_ERROR("FATAL: AP DID NOT CHECK IN! RESETTING!");
  const ScopedLock held(lock_);
  Goodbye();
}

// Properties.

spu::Status AOPZerithSupervisor::getProperty(uint32_t key, Reply& reply, Context context) {
  if (key < sv::property::kSpmiSettings || key > sv::property::kQueueClearAllowed ||
      key == sv::property::kAllowList)
    return SPUService::getProperty(key, reply, context);
  if (zerith_ == nullptr) return spu::kNotFound;
  if (reply.capacity() == 0) {
    ZERITH_ERROR("getProperty: propertyData or propertyDataSize are nullptr");
    return spu::kBadArgument;
  }
  const ScopedLock held(lock_);
  const auto Answer = [&reply]<typename T>(const T& value, const char* name) {
    if (reply.capacity() < sizeof(T)) {
      ZERITH_ERROR("%s", name);
      return spu::kBadArgument;
    }
    return reply.Set(value);
  };
  switch (key) {
    case sv::property::kSpmiSettings:
      ZERITH_INFO("Getting prop SPMISettings: 0x%x", spmi_settings_);
      return Answer(base::Le<uint16_t>(spmi_settings_),
                    "SPMISettings: propertyDataSize too small.");
    case sv::property::kRoute:
      if (reply.capacity() < 1) {
        ZERITH_ERROR("UWBCommsRoute: propertyDataSize too small.");
        return spu::kBadArgument;
      }
      return GetRoute(reply);
    case sv::property::kMacAddress:
      ZERITH_INFO("Getting prop Z1MacAddress: 0x%llx", static_cast<unsigned long long>(chip_mac_));
      return Answer(base::Le<uint64_t>(chip_mac_), "getProperty: Z1MacAddress too small.");
    case sv::property::kAllowChipSleep:
      ZERITH_INFO("Getting prop AllowZ1Sleep: %d", allow_chip_sleep_);
      return Answer(uint8_t{allow_chip_sleep_}, "AllowZ1Sleep: propertyDataSize too small.");
    case sv::property::kCalibrationPushed:
      ZERITH_INFO("Getting prop CalDataPushed: %d", calibration_pushed_);
      return Answer(uint8_t{calibration_pushed_}, "CalDataPushed: propertyDataSize too small.");
    default:
      ZERITH_INFO("Getting prop CmdQueueClearAllowed: %d", jobs_ready_);
      return Answer(uint8_t{jobs_ready_}, "CmdQueueClearAllowed: propertyDataSize too small.");
  }
}

spu::Status AOPZerithSupervisor::GetRoute(Reply& reply) {
  AOPZerithServiceHandle::Route route{};
  const spu::Status status = handle_.getRoute(route);
  if (status != spu::kOk) return status;
  const bool vuz = route == AOPZerithServiceHandle::Route::kVUZ;
  ZERITH_INFO("Getting prop UWBCommsRoute: %s", vuz ? "true" : "false");
  return reply.Set(uint8_t{vuz});
}

spu::Status AOPZerithSupervisor::setProperty(uint32_t key, Bytes data, Context context) {
  if (key < sv::property::kSpmiSettings || key > sv::property::kCalibrationPushed)
    return SPUService::setProperty(key, data, context);
  if (zerith_ == nullptr) return spu::kNotFound;
  const ScopedLock held(lock_);
  switch (key) {
    case sv::property::kSpmiSettings: {
      base::Le<uint16_t> value;
      SPU_TRY(Exactly(data, value, "SPMISettings"));
      spmi_settings_ = value;
      ZERITH_INFO("Set SPMISettings: 0x%x", spmi_settings_);
      return spu::kOk;
    }
    case sv::property::kRoute:
      return SetRoute(data);
    case sv::property::kAllowList:
      return SetAllowList(data);
    case sv::property::kMacAddress: {
      base::Le<uint64_t> value;
      if (data.size() != sizeof(value)) return spu::kBadArgument;
      std::memcpy(&value, data.data(), sizeof(value));
      ZERITH_INFO("Setting Z1MacAddress to 0x%llx", static_cast<unsigned long long>(value.get()));
      return handle_.sendWriteMacAddressCommand(value);
    }
    case sv::property::kAllowChipSleep: {
      uint8_t value = 0;
      SPU_TRY(Exactly(data, value, "AllowZ1Sleep"));
      allow_chip_sleep_ = value != 0;
      ZERITH_INFO("Set AllowZ1Sleep: %d", allow_chip_sleep_);
      return spu::kOk;
    }
    default: {
      uint8_t value = 0;
      SPU_TRY(Exactly(data, value, "CalDataPushed"));
      calibration_pushed_ = value != 0;
      ZERITH_INFO("Set CalDataPushed: %d", calibration_pushed_);
      return spu::kOk;
    }
  }
}

spu::Status AOPZerithSupervisor::SetRoute(Bytes data) {
  uint8_t value = 0;
  SPU_TRY(Exactly(data, value, "UWBCommsRoute"));
  const bool vuz = (value & 1) != 0;
  ZERITH_INFO("Set UWBCommsRoute to %s", vuz ? "VUZ" : "AP");
  return handle_.setRoute(vuz ? AOPZerithServiceHandle::Route::kVUZ
                              : AOPZerithServiceHandle::Route::kAP);
}

spu::Status AOPZerithSupervisor::SetAllowList(Bytes data) {
  const std::optional<sv::AllowListHeader> header = base::Load<sv::AllowListHeader>(data);
  if (!header || data.size() > sv::kMostAllowListBytes) return spu::kBadArgument;
  if (header->count == 0) {
    ZERITH_INFO("Purging whitelist.");
    allowed_ = 0;
    return spu::kOk;
  }
  if (header->identifier == 1) {
    ZERITH_ERROR("Only adv addr based whitelist is currently supported.");
    return spu::kBadArgument;
  }
  if (header->identifier != 0) {
    ZERITH_ERROR("Unrecognized whitelistPropertyPacket Identifier: %d",
                 static_cast<int>(header->identifier.get()));
    return spu::kBadArgument;
  }
  if (header->count > sv::kMostAllowed) {
    ZERITH_ERROR("whitelistPacket->count (%lu) >= MAX_ADV_ADDR_WL_SIZE (%d)",
                 static_cast<unsigned long>(header->count.get()), 25);
    return spu::kBadArgument;
  }
  // The addresses must lie within what the host sent.
  const size_t count = header->count;
  if (!base::Fits(sizeof(sv::AllowListHeader), count * sv::kAddressBytes, data.size()))
    return spu::kBadArgument;
  for (size_t i = 0; i < count; ++i)
    allow_list_[i] = AddressOf(data.subspan(sizeof(sv::AllowListHeader) + i * sv::kAddressBytes));
  allowed_ = count;
  if (p2s_responder_) p2s_responder_->allowListChanged();
  block_list_.clear();
  return spu::kOk;
}

bool AOPZerithSupervisor::onAllowList(uint64_t address) const {
  for (size_t i = 0; i < allowed_; ++i)
    if (allow_list_[i] == address) return true;
  return false;
}

// Reports.

void AOPZerithSupervisor::sendReport(spu::Bytes payload, base::Micros time) {
  SPU_service_dispatch_event(descriptor(), 0, time,
                             payload.first(std::min(payload.size(), sv::kEventBytes)));
}

void AOPZerithSupervisor::sendNotification(const Notification& record) {
  std::array<std::byte, sv::kEventBytes> payload{};
  (void)base::Store(std::span(payload), base::Le<uint32_t>(sv::event_kind::kNotification));
  (void)base::Store(std::span(payload), record, sizeof(uint32_t));
  sendReport(payload, SPU_get_current_timestamp());
}

}  // namespace zerith

SPUService* aopfw::CreateZerithSupervisorService() {
  return spu::MakeStatic<zerith::AOPZerithSupervisor>();
}
