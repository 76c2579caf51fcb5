// The service's life cycle, its host commands and properties, and register access on the link.
#include "zizov/ranging/link/ZerithService.h"

#include <algorithm>
#include <cstring>

#include "kernel/patchbay.h"
#include "zizov/SPU/board/gpio.h"
#include "zizov/SPU/bus/bus_devices.h"
#include "zizov/aopfw/services.h"
#include "zizov/wire/imu.h"

namespace zerith {
namespace {

namespace wire = spu::wire::zerith;
namespace board = spu::board::zerith;

/// Non-zero: the loader has the service stay out.
constexpr kernel::Patch<uint32_t> kDisabled{"disZ"};
constexpr uint16_t kInterruptPinId = board::kInterruptPin;

/// The direct channel sends bytes one by one, so a packet goes out at its exact length.
constexpr mrl_scm_channel_config kDirectChannel = [] {
  mrl_scm_channel_config config{.channel = board::kDirectChannel,
                                .chip_select_count = 1,
                                .bus_mode = 0,
                                .clock_source = 0,
                                .clock_divider = 2,
                                .word_bits = 8};
  config.chip_selects[0].index = board::kChipSelect;
  return config;
}();

/// Command 35's input: index, time-out, length, payload.
struct QueueRequest {
  uint8_t index;
  base::Le<uint16_t> timeout_ms;
  uint8_t length;
};
static_assert(sizeof(QueueRequest) == 4);
constexpr size_t kRoutedHeaderBytes = offsetof(wire::ZerithCommandRecord, payload);

}  // namespace

ZerithService::ZerithService()
    : direct_(spu::bus::ScmDevice(spu::board::kImuScm)),
      link_(spu::bus::MotionSpiController(), targets_, {.mode = 1, .address_bytes = 1}),
      segments_(spu::bus::ScmDevice(spu::board::kImuScm), board::kSegmentChannel),
      fifo_(fifo_storage_, sizeof(ZerithCommandRecord)),
      timesync_(*this) {
  link_.initTarget(1, 1, board::kReceiveChannel, board::kChipSelect,
                   &SPU_gpio_controller(kInterruptPinId), spu::PinNumber(kInterruptPinId));
  addExtension(timesync_);
}

spu::Status ZerithService::registerClient(uint8_t index, spu::DataCallback callback, void* refcon) {
  if (index >= clients_.size() || callback == nullptr) return spu::kBadArgument;
  if (clients_[index].callback == nullptr) clients_[index] = {callback, refcon};
  return spu::kOk;
}

void ZerithService::notifyClients(uint16_t type, spu::Bytes payload, uint32_t flags) {
  SPU_service_dispatch_data(descriptor(), type, flags, SPU_get_current_timestamp(), payload);
}

// Life cycle.

spu::Status ZerithService::init(RunLoop& loop) {
  if (kDisabled.Read() != 0) {
    SPU_ERROR("ZerithService intentionally disabled!");
    return spu::kUnsupported;
  }
  if (log_.init(ZerithLogDRAMBuffer::kCapacity) != spu::kOk) {
    SPU_ERROR("ZerithService failed to initialize logging");
    return spu::kNoResources;
  }
  loop_ = &loop;
  SPU_ASSERT(direct_.attach(direct_client_, kDirectChannel));
  AddEventSources(loop);
  fifo_.clear();
  return SPUService::init(loop);
}

void ZerithService::AddEventSources(RunLoop& loop) {
  segments_.initCompletion();
  loop.addEventSource(segments_.completion());
  host_wake_.init<&ZerithService::OnHostWake>(this);
  host_wake_.setGpio(kInterruptPinId);
  host_wake_.setActiveLevel(true);
  loop.addEventSource(host_wake_);
  internal_.init<&ZerithService::OnInternalTransition>(this);
  loop.addEventSource(internal_);
  receive_.init<&ZerithService::receivePackets>(this);
  loop.addEventSource(receive_);
  log_.dram().setAction(
      [](void* self) {
        static_cast<ZerithService*>(self)->flushLog();
        return false;
      },
      this);
  loop.addEventSource(log_.dram());
  transmit_.init<&ZerithService::transmitNext>(this);
  loop.addEventSource(transmit_);
  response_timer_.init<&ZerithService::responseTimeout>(this);
  loop.addEventSource(response_timer_);
  // Both wait for start.
  internal_.disable();
  transmit_.disable();
}

spu::Status ZerithService::start(RunLoop&) {
  internal_.enable();
  transmit_.enable();
  state_ = 1;
  host_wake_.enableInterrupt();
  segments_.completion().enable();
  counters_.AddChannels(descriptor()->index);
  return spu::kOk;
}

// Commands.

spu::Status ZerithService::handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) {
  switch (opcode) {
    case wire::command::kNothing:
      return spu::kOk;
    case wire::command::kDownload:
      return Download(in);
    case wire::command::kGoingToReset:
      SPU_INFO("firmware is going to reset");
      return spu::kOk;
    case wire::command::kQueue:
    case wire::command::kQueueRouted:
      return QueueFromHost(opcode, in);
    case wire::command::kAlreadyRunning:
      EnterState(12, 0);
      return spu::kOk;
    case wire::command::kBootRequest:
      return BootRequest();
    case wire::command::kLogRing: {
      const std::optional<wire::LogRing> ring = base::Load<wire::LogRing>(in);
      if (!ring) return spu::kBadArgument;
      return log_.setRing(ring->address, ring->size);
    }
    default:
      return SPUService::handleCommand(opcode, in, reply, context);
  }
}

spu::Status ZerithService::Download(Bytes in) {
  if (in.size() < sizeof(segments_table_)) return spu::kBadArgument;
  if (state_ != 2) return spu::kUnsupported;
  decltype(segments_table_) segments;
  std::memcpy(segments.data(), in.data(), sizeof(segments));
  // A segment that the link cannot send is refused before the chip is told anything.
  if (!std::ranges::all_of(segments, ZerithSpuScm::CanSend)) return spu::kBadArgument;
  segments_table_ = segments;
  if (debug_log_) SPU_INFO("download zerith firmware...");
  uint32_t status = 0;
  SPU_TRY(ReadRegister(wire::reg::kStatus, status));
  HandleEvent(EventKind::kDownload, status);
  return spu::kOk;
}

spu::Status ZerithService::BootRequest() {
  uint32_t status = 0;
  SPU_TRY(ReadRegister(wire::reg::kStatus, status));
  if ((status & wire::status::kBootRequestMask) != 1) return spu::kBusy;
  nonce_reported_ = false;
  return WriteRegister32(wire::reg::kBootControl, wire::boot::kFreshBoot);
}

spu::Status ZerithService::QueueFromHost(uint32_t opcode, Bytes in) {
  if (state_ != 12) return spu::kNotReady;
  ZerithCommandRecord record{};
  size_t header = 0;
  if (opcode == wire::command::kQueue) {
    const std::optional<QueueRequest> request = base::Load<QueueRequest>(in);
    if (!request) return spu::kUnderrun;
    header = sizeof(QueueRequest);
    record.index = request->index;
    record.timeout_ms = request->timeout_ms;
    record.length = request->length;
    record.route = routes_[std::min<size_t>(request->index, routes_.size() - 1)];
  } else {
    if (in.size() < kRoutedHeaderBytes) return spu::kUnderrun;
    header = kRoutedHeaderBytes;
    std::memcpy(&record, in.data(), header);
    if (record.route != wire::route::kHost && record.route != wire::route::kInternal)
      return spu::kUnsupported;
  }
  if (in.size() < header + record.length) return spu::kUnderrun;
  if (record.index >= wire::kIndexCount) return spu::kNotPermitted;
  if (record.length > wire::kMostPayloadBytes) return spu::kNoSpace;
  std::memcpy(record.payload, in.data() + header, record.length);
  return Queue(record);
}

// Properties.

spu::Status ZerithService::getProperty(uint32_t key, Reply& reply, Context context) {
  switch (key) {
    case wire::property::kState: {
      uint32_t status = 0;
      SPU_TRY(ReadRegister(wire::reg::kStatus, status));
      SPU_TRY(reply.Set(base::Le<uint16_t>(static_cast<uint16_t>(status))));
      return reply.Append(static_cast<uint8_t>(state_));
    }
    case wire::property::kRoutes:
      return reply.Set(routes_);
    case wire::property::kLogSwitch:
      return reply.Set(static_cast<uint8_t>(log_.enabled()));
    case wire::property::kMonitorMask:
      return reply.Set(base::Le<uint16_t>(monitor_mask_));
    default:
      break;
  }
  const Status base_status = SPUService::getProperty(key, reply, context);
  if (base_status != spu::kUnsupported) return base_status;
  const bool chip_key = (key >= wire::property::kVersionLow && key <= wire::property::kRevision &&
                         key != wire::property::kTimeSync) ||
                        key == wire::property::kVariant;
  return chip_key ? GetChipProperty(key, reply) : spu::kUnsupported;
}

spu::Status ZerithService::GetChipProperty(uint32_t key, Reply& reply) {
  namespace info = wire::information;
  uint32_t status = 0;
  SPU_TRY(ReadRegister(wire::reg::kStatus, status));
  if (wire::status::kBootState.in(status) == 0) return spu::kNotReady;
  uint32_t word = 0;
  switch (key) {
    case wire::property::kVersionLow:
    case wire::property::kVersionHigh:
      SPU_TRY(ReadRegister(wire::reg::kVersions, word));
      return reply.Set(base::Le<uint16_t>(
          static_cast<uint16_t>(key == wire::property::kVersionLow ? word : word >> 16)));
    case wire::property::kIdentity: {
      uint32_t high = 0;
      SPU_TRY(ReadRegister(wire::reg::kIdentityLow, word));
      SPU_TRY(ReadRegister(wire::reg::kIdentityHigh, high));
      return reply.Set(base::Le<uint64_t>(word | uint64_t{high} << 32));
    }
    case wire::property::kIdentityBlock: {
      std::array<std::byte, 32> block{};
      SPU_TRY(ReadRegisters(wire::reg::kIdentityBlock, block));
      return reply.Set(block);
    }
    case wire::property::kTestMode:
      SPU_TRY(ReadRegister(wire::reg::kTestMode, word));
      return reply.Set(base::Le<uint32_t>(word & 1));
    case wire::property::kCalibration: {
      std::array<std::byte, 8> calibration{};
      SPU_TRY(ReadRegisters(wire::reg::kCalibration, calibration));
      return reply.Set(calibration);
    }
    default:
      break;
  }
  SPU_TRY(ReadRegister(wire::reg::kInformation, word));
  switch (key) {
    case wire::property::kSecure:
      return reply.Set(static_cast<uint8_t>(info::kSecure.in(word)));
    case wire::property::kFused:
      return reply.Set(static_cast<uint8_t>(info::kFused.in(word)));
    case wire::property::kPackage:
      return reply.Set(static_cast<uint8_t>(info::kPackage.in(word)));
    case wire::property::kRevision:
      return reply.Set(static_cast<uint8_t>(info::kRevision.in(word)));
    case wire::property::kVariant:
      return reply.Set(base::Le<uint16_t>(static_cast<uint16_t>(info::kVariant.in(word))));
    default:
      // 212 lies in the chip's range but names no register.
      return spu::kUnsupported;
  }
}

spu::Status ZerithService::setProperty(uint32_t key, Bytes data, Context) {
  switch (key) {
    case wire::property::kTestMode: {
      const std::optional<base::Le<uint32_t>> value = base::Load<base::Le<uint32_t>>(data);
      if (!value || *value > 1) return spu::kBadArgument;
      return WriteRegister32(wire::reg::kTestMode, *value);
    }
    case wire::property::kCalibration:
      if (data.size() != 8) return spu::kBadArgument;
      return WriteRegister(wire::reg::kCalibration, data);
    case wire::property::kRoutes: {
      if (data.size() != 2) return spu::kBadArgument;
      const auto index = std::to_integer<uint8_t>(data[0]);
      if (index >= routes_.size()) return spu::kBadArgument;
      routes_[index] = std::to_integer<uint8_t>(data[1]);
      return spu::kOk;
    }
    case wire::property::kLogSwitch:
      if (data.empty()) return spu::kBadArgument;
      log_.setEnabled(std::to_integer<uint8_t>(data[0]) != 0);
      flushLog();
      return spu::kOk;
    case wire::property::kMonitorMask: {
      const std::optional<base::Le<uint16_t>> mask = base::Load<base::Le<uint16_t>>(data);
      if (!mask) return spu::kBadArgument;
      monitor_mask_ = *mask;
      if (debug_log_) SPU_INFO("setting interface monitor mask to 0x%x", monitor_mask_);
      return spu::kOk;
    }
    default:
      return spu::kNotFound;
  }
}

// Register access: one synchronous transfer of the access header and the data.

spu::Status ZerithService::registerTransfer(uint16_t reg, uint8_t access, spu::Bytes data,
                                            spu::MutableBytes out) {
  std::array<std::byte, 256> transmit{};
  std::array<std::byte, 256> received{};
  const wire::AccessHeader header{.zero = 0, .reg = reg, .access = access};
  std::memcpy(transmit.data(), &header, sizeof(header));
  const size_t length = sizeof(header) + (out.empty() ? data.size() : out.size());
  SPU_ASSERT(length <= transmit.size());
  std::ranges::copy(data, transmit.begin() + sizeof(header));
  // A read clocks the header and then as many bytes as it wants; they come back last.
  const spu::MutableBytes reply = out.empty() ? spu::MutableBytes() : std::span(received);
  const MRL_status status = direct_.transfer(direct_client_, transmit, reply, length);
  if (MRL_ST_IS_ERROR(status)) return spu::kError;
  std::ranges::copy(std::span(received).subspan(sizeof(header), out.size()), out.begin());
  return spu::kOk;
}

spu::Status ZerithService::ReadRegister(uint16_t reg, uint32_t& value) {
  std::array<std::byte, 4> bytes{};
  SPU_TRY(registerTransfer(reg, wire::access::kRegisterRead, {}, bytes));
  value = base::Load<base::Le<uint32_t>>(bytes)->get();
  return spu::kOk;
}

spu::Status ZerithService::ReadRegisters(uint16_t reg, spu::MutableBytes out) {
  if (out.empty() || out.size() % 4 != 0) return spu::kBadArgument;
  return registerTransfer(reg, wire::access::kRegisterRead, {}, out);
}

spu::Status ZerithService::WriteRegister(uint16_t reg, spu::Bytes data) {
  return registerTransfer(reg, wire::access::kRegisterWrite, data, {});
}

spu::Status ZerithService::WriteRegister32(uint16_t reg, uint32_t value) {
  const base::Le<uint32_t> word(value);
  return WriteRegister(reg, base::BytesOf(word));
}

}  // namespace zerith

SPUService* aopfw::CreateZerithService() { return spu::MakeStatic<zerith::ZerithService>(); }
