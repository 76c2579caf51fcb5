// The three links: motion samples to the camera ("tilvar"), the camera's I2C requests
// ("ispcontrol"), and the face-depth link's projector and scanner state ("isphalvex").
#include <algorithm>
#include <array>

#include "zizov/SPU/camera_link/IspLinkService.h"
#include "zizov/SPU/service/EndpointAdapter.h"
#include "zizov/aopfw/services.h"

namespace {

namespace link = spu::camera_link;
using spu::Status;

constexpr uint32_t kProximityCommand = 32;
constexpr uint32_t kLinkControlRelay = 8;
constexpr size_t kKeptPayload = 32;

/// Motion samples out; the camera reads and sets the motion rate of "tza".
class IspMotion final : public IspLinkService {
 public:
  IspMotion() : IspLinkService("IspMotion", "tza") {}

 private:
  Status getProperty(uint32_t key, Reply& reply, Context context) override {
    if (key == link::property::kMotionRateRead)
      return SPU_service_get_property(peer(), key, reply, context.ForwardedBy(this));
    return IspLinkService::getProperty(key, reply, context);
  }
  Status setProperty(uint32_t key, Bytes data, Context context) override {
    if (key == link::property::kMotionRate) {
      if (data.size() < 8) return SPU_FAIL(spu::kBadArgument);
      return SPU_service_set_property(peer(), key, data.subspan(4, 4), context.ForwardedBy(this));
    }
    if (key == link::property::kMotionRateRead)
      return SPU_service_set_property(peer(), key, data, context.ForwardedBy(this));
    return IspLinkService::setProperty(key, data, context);
  }
  Status notify(uint32_t, Bytes data, Context, spu::ReplyCallback) override {
    return sendMessage(descriptor()->index, data, nullptr, link::type::kMotionSample,
                       spu::ReportClass::kData, NextSequence());
  }
};

/// The camera's I2C transfers, done by "i2c". With the face-depth link it runs on its loop.
class IspControl final : public IspLinkService {
 public:
  IspControl() : IspLinkService("IspControl", "i2c") {}

 private:
  RunLoop& LoopFor(RunLoop&) override { return link::HalvexLoop(); }
  Status notify(uint32_t, Bytes data, Context, spu::ReplyCallback) override {
    return sendMessage(descriptor()->index, data, nullptr, link::type::kMotionSample,
                       spu::ReportClass::kData, NextSequence());
  }
  Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) override {
    if (opcode == link::command::kPing || opcode == link::type::kPingReply ||
        opcode == link::command::kPingRecord)
      return IspLinkService::handleCommand(opcode, in, reply, context);
    if (peer() == nullptr) return spu::kNoDevice;
    if (opcode >= spu::opcode::kFirstInternal) return SPU_FAIL(spu::kBadArgument);
    return SPU_service_command(peer(), opcode, in, &reply, context.ForwardedBy(this));
  }
};

/// Projector commands and the proximity scanner's state, both ways, on the "halvex" loop.
class IspHalvex final : public IspLinkService {
 public:
  IspHalvex() : IspLinkService("Halvex", "prox") {}

  void dispatchCommand(SPUCommand& command) override {
    if (command.opcode != spu::opcode::kAddEventSource &&
        command.opcode != spu::opcode::kRemoveEventSource)
      return IspLinkService::dispatchCommand(command);
    if (command.context.is_external()) return SPU_command_complete(&command, spu::kBadArgument);
    RunLoopEventSource* source = command.get<RunLoopEventSource*>();
    if (command.opcode == spu::opcode::kAddEventSource) {
      link::HalvexLoop().addEventSource(*source);
    } else {
      link::HalvexLoop().removeEventSource(*source);
    }
    SPU_command_complete(&command, spu::kOk);
  }

 private:
  RunLoop& LoopFor(RunLoop&) override { return link::HalvexLoop(); }
  void systemReady(RunLoop& loop) override {
    IspLinkService::systemReady(loop);
    link_control_ = SPU_service_find_by_name("tilvarcontrol");
  }
  Status getProperty(uint32_t key, Reply& reply, Context context) override {
    if (key == link::property::kLastPayload)
      return reply.SetBytes(Bytes(last_).first(last_length_));
    return IspLinkService::getProperty(key, reply, context);
  }
  Status setProperty(uint32_t key, Bytes data, Context context) override {
    if (key == link::property::kHexDump) {
      const std::optional<uint32_t> on = base::Load<uint32_t>(data);
      if (!on) return SPU_FAIL(spu::kBadArgument);
      hex_dump_ = *on != 0;
      return spu::kOk;
    }
    return IspLinkService::setProperty(key, data, context);
  }
  Status notify(uint32_t, Bytes data, Context, spu::ReplyCallback) override;
  Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) override;
  void broadcast(uint32_t code, uint64_t argument, Bytes data, Context context) override;
  void OnInboundData(const SPUReportHeader& header, Bytes payload, uint32_t word3) override;
  Status AskScanner(uint8_t kind, bool on, Reply* reply);
  void HexDump(Bytes payload) const;

  SPUServiceDescriptor* link_control_ = nullptr;
  bool hex_dump_ = false;
  std::array<std::byte, kKeptPayload> last_{};
  size_t last_length_ = 0;
};

Status IspHalvex::notify(uint32_t, Bytes data, Context, spu::ReplyCallback) {
  link::ScannerState state{};
  if (data.empty()) return SPU_FAIL(spu::kError);
  if (data[0] == std::byte{0}) {
    if (data.size() <= 48) return SPU_FAIL(spu::kError);
    state.time = *base::Load<uint64_t>(data, 9);
    state.value = *base::Load<uint16_t>(data, 17);
    state.kind = 0;
  } else if (data[0] == std::byte{1}) {
    if (data.size() < 2) return SPU_FAIL(spu::kError);
    state.time = SPU_get_current_timestamp().count();
    state.kind = 1;
    state.detail = static_cast<uint8_t>(data[1]);
  } else {
    return spu::kUnsupported;
  }
  return sendMessage(descriptor()->index, base::BytesOf(state), nullptr, link::type::kScannerState,
                     spu::ReportClass::kData, NextSequence());
}

/// The record that "prox" takes for its scanner: kind, the asking service, and whether to start.
Status IspHalvex::AskScanner(uint8_t kind, bool on, Reply* reply) {
  if (peer() == nullptr) return spu::kNotReady;
  struct [[gnu::packed]] Request {
    uint8_t kind;
    uint64_t service;
    uint8_t on;
  };
  static_assert(sizeof(Request) == 10);
  const Request request{kind, reinterpret_cast<uintptr_t>(descriptor()), on};
  return SPU_service_command(peer(), kProximityCommand, base::BytesOf(request), reply, this);
}

Status IspHalvex::handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) {
  if (opcode < 32 || opcode > 35) return IspLinkService::handleCommand(opcode, in, reply, context);
  if (opcode <= 33 && link_control_ != nullptr) {
    const uint32_t relay[] = {opcode == 32 ? 0x30u : 0x31u, 1};
    SPU_service_command(link_control_, kLinkControlRelay, std::as_bytes(std::span(relay)), nullptr,
                        this);
  }
  const uint8_t kind = opcode <= 33 ? 0 : 1;
  const bool on = opcode == 32 || opcode == 34;
  std::array<std::byte, sizeof(link::ScannerState)> answer{};
  Reply scanner(answer);
  const Status status = AskScanner(kind, on, &scanner);
  if (status == spu::kOk && scanner.length() != 0)
    reply.SetBytes(Bytes(answer).first(scanner.length()));
  return status;
}

void IspHalvex::broadcast(uint32_t code, uint64_t argument, Bytes data, Context context) {
  if (code != spu::broadcast_code::kStreamingStopped || argument != 0)
    return IspLinkService::broadcast(code, argument, data, context);
  if (peer() != nullptr) {
    SPU_service_broadcast(peer(), code, argument, {}, this);
    AskScanner(0, false, nullptr);
    AskScanner(1, false, nullptr);
  }
  const uint64_t report[] = {SPU_get_current_timestamp().count(), 0};
  SPU_service_dispatch_data(descriptor(), link::type::kFaceDepthData, 0,
                            SPU_get_current_timestamp(), std::as_bytes(std::span(report)));
}

void IspHalvex::OnInboundData(const SPUReportHeader& header, Bytes payload, uint32_t) {
  const InterruptSharedMemoryEndpoint* endpoint = link();
  const base::Micros time = endpoint != nullptr ? endpoint->lastInterrupt() : base::Micros{};
  SPU_service_dispatch_data(descriptor(), link::type::kFaceDepthData, 0, time,
                            payload.first(std::min<size_t>(payload.size(), 232)));
  last_length_ = std::min(payload.size(), last_.size());
  std::copy_n(payload.begin(), last_length_, last_.begin());
  if (hex_dump_) HexDump(payload);
  if (header.report_class() == spu::ReportClass::kDataToAcknowledge) {
    const uint32_t zero = 0;
    sendMessage(descriptor()->index, base::BytesOf(zero), nullptr,
                static_cast<uint16_t>(header.type | spu::report_type::kReplyBit),
                spu::ReportClass::kAcknowledgement, header.argument);
  }
}

void IspHalvex::HexDump(Bytes payload) const {
  RunLoop::pausePulse();
  SPU_INFO("== %s (size=%u) ==", "halvex_payload", static_cast<unsigned>(payload.size()));
  for (size_t offset = 0; offset < payload.size(); offset += 16) {
    char line[16 * 3 + 1] = {};
    const size_t count = std::min<size_t>(16, payload.size() - offset);
    for (size_t i = 0; i < count; ++i) {
      static constexpr char kDigits[] = "0123456789abcdef";
      const auto value = static_cast<uint8_t>(payload[offset + i]);
      line[3 * i] = kDigits[value >> 4];
      line[3 * i + 1] = kDigits[value & 15];
      line[3 * i + 2] = ' ';
    }
    SPU_INFO("%08x: %s", static_cast<unsigned>(offset), line);
  }
  RunLoop::resumePulse();
}

}  // namespace

SPUService* aopfw::CreateMotionLinkService() { return spu::MakeStatic<IspMotion>(); }
SPUService* aopfw::CreateControlLinkService() { return spu::MakeStatic<IspControl>(); }
SPUService* aopfw::CreateHalvexLinkService() { return spu::MakeStatic<IspHalvex>(); }

void aopfw::CreateCameraLinkEndpoints() {
  constexpr uint32_t kFlags = SPUEndpoint::kTransientMemory | SPUEndpoint::kStartedByOwner;
  spu::MakeStatic<InterruptSharedMemoryEndpoint, 0>("tilvar", spu::endpoint_key::kCamera, kFlags,
                                                    *spu::MakeStatic<EndpointAdapterOf<1>, 100>());
  spu::MakeStatic<InterruptSharedMemoryEndpoint, 1>("isphalvex", spu::endpoint_key::kCamera, kFlags,
                                                    *spu::MakeStatic<EndpointAdapterOf<1>, 101>());
  spu::MakeStatic<InterruptSharedMemoryEndpoint, 2>("ispcontrol", spu::endpoint_key::kCamera,
                                                    kFlags,
                                                    *spu::MakeStatic<EndpointAdapterOf<1>, 102>());
}
