// The "i2c" service: register reads and writes on any bus that the board routes, for the host and
// the camera processor. Buses driven by a sensor control module are open only to the one chip that
// the board's presence test finds, unless the loader opens them all.
#include <cstring>

#include "kernel/patchbay.h"
#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/SPU/bus/KQSMBDevice.h"
#include "zizov/SPU/bus/i2c/device_request.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/aopfw/services.h"
#include "zizov/wire/i2c_service.h"

namespace {

using spu::Status;
using spu::wire::I2CServiceRequest;

constexpr kernel::Patch<uint32_t> kOpenAllBuses{"ri2c"};
/// The module channel and the program channel that host requests use on an SCM-driven bus.
constexpr uint32_t kRequestInterface = spu::interface::kRanging;

class I2CService final : public SPUService {
 private:
  Status start(RunLoop& loop) override {
    loop_ = &loop;
    allow_all_buses_ = kOpenAllBuses.Read() & 0xFF;
    return spu::kOk;
  }
  void systemReady(RunLoop&) override { TestPresence(); }
  Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) override;

  Status Read(Bytes in, Reply& reply);
  Status Write(Bytes in);
  bool Permitted(const I2CServiceRequest& request) const;
  Status Perform(const I2CServiceRequest& request, std::span<std::byte> data, bool read);
  Status PerformOnScm(const I2CServiceRequest& request, std::span<std::byte> data, bool read);
  void TestPresence();

  RunLoop* loop_ = nullptr;
  uint8_t tukko_address_ = 0x33;
  bool tukko_test_enabled_ = true;
  bool tukko_present_ = false;
  uint32_t allow_all_buses_ = 0;
};

Status I2CService::handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) {
  switch (opcode) {
    case spu::opcode::kPing:
      reply.SetLength(0);
      return spu::kOk;
    case I2CServiceRequest::kRead:
      return Read(in, reply);
    case I2CServiceRequest::kWrite:
      reply.SetLength(0);
      return Write(in);
    default:
      return SPUService::handleCommand(opcode, in, reply, context);
  }
}

Status I2CService::Read(Bytes in, Reply& reply) {
  const std::optional<I2CServiceRequest> request = base::Load<I2CServiceRequest>(in);
  if (!request || request->length > I2CServiceRequest::kMaxLength)
    return SPU_FAIL(spu::kBadArgument);
  if (request->length > reply.capacity()) return SPU_FAIL(spu::kBadArgument);
  reply.SetLength(request->length);
  if (!Permitted(*request)) return spu::kNoDevice;
  return Perform(*request, reply.buffer().first(request->length), true);
}

Status I2CService::Write(Bytes in) {
  const std::optional<I2CServiceRequest> request = base::Load<I2CServiceRequest>(in);
  if (!request) return SPU_FAIL(spu::kBadArgument);
  // Only what came with the request is written.
  const Bytes data = in.subspan(sizeof(I2CServiceRequest));
  if (request->length > I2CServiceRequest::kMaxLength || request->length > data.size())
    return SPU_FAIL(spu::kBadArgument);
  if (!Permitted(*request)) return spu::kNoDevice;
  std::array<std::byte, I2CServiceRequest::kMaxLength> copy;
  std::memcpy(copy.data(), data.data(), request->length);
  return Perform(*request, std::span(copy).first(request->length), false);
}

bool I2CService::Permitted(const I2CServiceRequest& request) const {
  if (!AOP_get_target().isScmBus(request.bus)) return true;
  return allow_all_buses_ != 0 || (tukko_present_ && request.address == tukko_address_);
}

Status I2CService::Perform(const I2CServiceRequest& request, std::span<std::byte> data, bool read) {
  const AOPTarget& target = AOP_get_target();
  switch (target.busKind(request.bus)) {
    case AOPTarget::BusKind::kScm:
      return PerformOnScm(request, data, read);
    case AOPTarget::BusKind::kController: {
      I2CController* controller = target.busControllerFor(request.bus);
      if (controller == nullptr) {
        SPU_ERROR("i2c: no controller for bus %u", request.bus);
        return spu::kError;
      }
      return spu::PerformOnI2CDevice(controller, nullptr, request, data, read);
    }
    case AOPTarget::BusKind::kHardware:
      return spu::PerformOnI2CDevice(nullptr, target.busHardwareFor(request.bus), request, data,
                                     read);
  }
  return spu::kUnsupported;
}

Status I2CService::PerformOnScm(const I2CServiceRequest& request, std::span<std::byte> data,
                                bool read) {
  uint32_t program_channel = AOPTarget::kNoBus;
  uint32_t channel = AOPTarget::kNoBus;
  if (AOP_get_target().busForInterface(kRequestInterface, &program_channel, &channel) != spu::kOk ||
      AOP_get_target().scmController(request.bus) == nullptr) {
    SPU_ERROR("i2c: bus %u has no request channel", request.bus);
    return spu::kError;
  }
  KQSMBScmDevice device(
      request.bus, static_cast<uint8_t>(request.address << 1), static_cast<uint16_t>(channel),
      program_channel == AOPTarget::kNoBus ? KQSMBScmDevice::kNoChannel
                                           : static_cast<uint16_t>(program_channel),
      spu::kNoPin);
  device.bindTargets();
  const Status status =
      read ? device.readRegister(request.reg, data) : device.writeRegister(request.reg, data);
  device.controller().releaseChannel(device.target(0));
  return status;
}

void I2CService::TestPresence() {
  if (!tukko_test_enabled_) return;
  const I2CServiceRequest request{
      .flags = 0, .bus = 0, .address = tukko_address_, .reg = 0, .length = 2};
  tukko_present_ = true;
  uint16_t value = 0;
  const Status status = Perform(request, base::WritableBytesOf(value), true);
  SPU_INFO("tukko presence test: %x", status);
  tukko_present_ = status == spu::kOk && value == 0x740E;
}

}  // namespace

SPUService* aopfw::CreateI2cService() { return spu::MakeStatic<I2CService>(); }
