// "smc-control": the host's hand on the "smc" endpoint. It places the endpoint's buffers (the
// host's, or the built-in ones whose addresses it gives back), its interrupt and the controller's
// doorbell, starts and powers it, and sets the controller's GPIOs.
#include <array>

#include "kernel/dev/device.h"
#include "zizov/SPU/links/smc.h"
#include "zizov/SPU/service/InterruptSharedMemoryEndpoint.h"
#include "zizov/aopfw/services.h"
#include "zizov/wire/smc.h"

namespace {

namespace smc = spu::smc;
using spu::Bytes;
using spu::Status;

constexpr size_t kBuiltInBufferSize = 2048;
// Keeps the low 12 bits of the doorbell's address: one that ends in 0x234 gives offset 0x234.
constexpr uint32_t kDoorbellOffsetMask = 0xFFF;
// Limits the host's interrupt number to 10 bits: 0x4C5 becomes 0x0C5, and the word given to the
// endpoint is 0x100C5.
constexpr uint32_t kLineMask = 0x3FF;
/// Marks the interrupt word as the controller's line.
constexpr uint32_t kInterruptWordFlag = 0x10000;

/// The page of the controller's doorbell registers.
class SmcDoorbellPage final : public mrl_device {
 public:
  constexpr SmcDoorbellPage()
      : mrl_device({hal::BusAddress(smc::kDoorbellPage), smc::kDoorbellPageSize}) {}

 private:
  // Only MRL_DEV_INIT does any work. Operations 2 to 5 are accepted without effect, and the rest
  // are refused.
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) override {
    if (operation == MRL_DEV_INIT) return MapRegisters();
    return operation >= 2 && operation <= 5 ? MRL_ST_OK : MRL_ST_BAD_REQUEST;
  }
};

// Built at compile time with its registers still unmapped; the service's start maps them before a
// doorbell can be rung.
constinit SmcDoorbellPage doorbell_page{};

struct Doorbell {
  uint32_t offset = 0;  ///< In the page.
  uint32_t value = 0;
  bool enabled = false;
};

// The host works in steps: it places the link by setting kLink, may then read kLink to get the
// built-in buffers instead of its own, and last sets kStart. Each step checks the endpoint's
// state, so one that comes too early or is repeated too late is refused.
class SmcControlService final : public SPUService {
 private:
  Status start(RunLoop&) override {
    SPU_ASSERT_KERNEL(MRL_dev_control(&doorbell_page, MRL_DEV_INIT));
    return spu::kOk;
  }
  void systemReady(RunLoop& loop) override;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;

  Status GiveBuiltInBuffers(Reply& reply);
  Status PlaceLink(Bytes data);
  void TakeDoorbell(uint64_t address, uint32_t value);
  Status Start(Bytes data);
  Status SetRemoteGpio(Bytes data);
  void RingDoorbell();

  // Null until systemReady, and afterwards too if no such endpoint was found, so the handlers test
  // it before use.
  InterruptSharedMemoryEndpoint* endpoint_ = nullptr;
  Doorbell doorbell_;
  // 2048 bytes is 32 units of 64, so with this alignment neither buffer shares a 64-byte line with
  // other data.
  alignas(64) std::array<std::byte, kBuiltInBufferSize> receive_buffer_{};
  alignas(64) std::array<std::byte, kBuiltInBufferSize> transmit_buffer_{};
  // Both views point into this object, so it must stay where it was built.
  spu::MutableBytes receive_ = receive_buffer_;
  spu::MutableBytes transmit_ = transmit_buffer_;
  // Set together with endpoint_, so Start's test of the endpoint covers this pointer as well.
  RunLoop* loop_ = nullptr;
  uint8_t last_start_ = 0;
};

void SmcControlService::systemReady(RunLoop& loop) {
  endpoint_ = InterruptSharedMemoryEndpoint::find(spu::endpoint_key::kSmc, "smc");
  loop_ = &loop;
  SPU_INFO("%s service ready!!\n", "smc-control");
}

Status SmcControlService::getProperty(uint32_t key, Reply& reply, Context context) {
  // This read has an effect: it gives the endpoint its buffers, so a second read is refused.
  if (key == smc::property::kLink) return GiveBuiltInBuffers(reply);
  return SPUService::getProperty(key, reply, context);
}

Status SmcControlService::setProperty(uint32_t key, Bytes data, Context context) {
  switch (key) {
    case smc::property::kLink:
      return PlaceLink(data);
    case smc::property::kStart:
      return Start(data);
    case smc::property::kRemoteGpio:
      return SetRemoteGpio(data);
    default:
      return SPUService::setProperty(key, data, context);
  }
}

/// The endpoint takes the hub's own buffers; the host learns where they are.
Status SmcControlService::GiveBuiltInBuffers(Reply& reply) {
  if (endpoint_ == nullptr) return SPU_FAIL(spu::kNoDevice);
  if (endpoint_->started()) return SPU_FAIL(spu::kError);
  if (transmit_.empty() || receive_.empty()) return SPU_FAIL(spu::kNoMemory);
  // The host's own buffers, placed before: a request of the host's that is refused, not fatal.
  if (endpoint_->mapped()) {
    SPU_ERROR("Shared Memory already initialized!");
    return spu::kError;
  }
  const std::optional<hal::BusAddress> transmit = hal::BusAddressOf(transmit_.data());
  if (!transmit)
    SPU_assert_failed_message(__FILE_NAME__, __LINE__, "Tx vadd -> paddr translation error!");
  const std::optional<hal::BusAddress> receive = hal::BusAddressOf(receive_.data());
  if (!receive)
    SPU_assert_failed_message(__FILE_NAME__, __LINE__, "Rx vadd -> paddr translation error!");
  // Comes after both translations, so the endpoint gets the buffers only when there are addresses
  // to report to the host.
  SPU_CHECK(endpoint_->useLocalRings(transmit_, receive_));
  smc::LinkRecord record{};
  record.transmit_address = transmit->value();
  record.transmit_size = static_cast<uint32_t>(transmit_.size());
  record.receive_address = receive->value();
  record.receive_size = static_cast<uint32_t>(receive_.size());
  return reply.Set(record);
}

Status SmcControlService::PlaceLink(Bytes data) {
  const std::optional<smc::LinkRecord> record = spu::LoadExactly<smc::LinkRecord>(data);
  if (!record) return SPU_FAIL(spu::kBadArgument);
  if (endpoint_ == nullptr) return SPU_FAIL(spu::kNoDevice);
  // The link can be placed only before the endpoint has buffers. A host that wants the built-in
  // ones must therefore set its interrupt and doorbell here first, and read kLink afterwards.
  if (endpoint_->mapped() || endpoint_->started()) return SPU_FAIL(spu::kError);
  SPU_CHECK(endpoint_->attachInterrupt(kInterruptWordFlag | (record->interrupt & kLineMask)));
  // The callback looks at doorbell_ when it runs, so it can be installed before TakeDoorbell fills
  // in the values.
  endpoint_->setDoorbell(mrl_callback<>::To<&SmcControlService::RingDoorbell>(this));
  // With both sizes zero nothing is mapped, which leaves the built-in buffers available. One size
  // other than zero is enough to map both rings.
  if (record->transmit_size != 0 || record->receive_size != 0) {
    SPU_CHECK(
        endpoint_->mapRings({hal::BusAddress(record->transmit_address), record->transmit_size},
                            {hal::BusAddress(record->receive_address), record->receive_size}));
  }
  TakeDoorbell(record->doorbell_address, record->doorbell_value);
  return spu::kOk;
}

void SmcControlService::TakeDoorbell(uint64_t address, uint32_t value) {
  // An address outside the page leaves the earlier doorbell_ in place. The caller gets no status
  // from here, so PlaceLink still returns kOk.
  if (address < smc::kDoorbellPage || address >= smc::kDoorbellPage + smc::kDoorbellPageSize) {
    SPU_ERROR("smc-control: doorbell %#llx outside its page",
              static_cast<unsigned long long>(address));
    return;
  }
  doorbell_ = {.offset = static_cast<uint32_t>(address & kDoorbellOffsetMask),
               .value = value,
               .enabled = true};
}

Status SmcControlService::Start(Bytes data) {
  const std::optional<uint8_t> value = spu::LoadExactly<uint8_t>(data);
  if (!value) return SPU_FAIL(spu::kBadArgument);
  // Buffers must be in place first, whether the host's or the built-in ones.
  if (endpoint_ == nullptr || !endpoint_->mapped()) return SPU_FAIL(spu::kError);
  if (!endpoint_->started()) {
    // Without its interrupt the endpoint cannot start.
    if (!endpoint_->hasInterrupt()) return SPU_FAIL(spu::kError);
    endpoint_->start(*loop_);
  }
  // A value of 0 starts the endpoint without powering it, and a later 1 powers it without a second
  // start. Sending 0 afterwards does not power it off.
  if (*value != 0) endpoint_->power(true);
  last_start_ = *value;
  return spu::kOk;
}

Status SmcControlService::SetRemoteGpio(Bytes data) {
  const std::optional<smc::RemoteGpio> setting = spu::LoadExactly<smc::RemoteGpio>(data);
  if (!setting) return SPU_FAIL(spu::kBadArgument);
  // The kOk that follows says that the record had the right size and was passed on, not that the
  // pin has changed.
  AOP_set_remote_gpio(setting->selector, setting->value, nullptr, nullptr);
  return spu::kOk;
}

void SmcControlService::RingDoorbell() {
  // Does nothing until TakeDoorbell has accepted an address, so the endpoint may ring before the
  // host has given one.
  if (doorbell_.enabled) doorbell_page.registers().write32(doorbell_.offset, doorbell_.value);
}

}  // namespace

SPUService* aopfw::CreateSmcControlService() { return spu::MakeStatic<SmcControlService>(); }
