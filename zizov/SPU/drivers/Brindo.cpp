// "brindo" and "cevarn": the board-to-board connectors of the face-depth modules, watched through a
// GPIO line. An unplug is final until restart: the line's interrupt is then switched off, and the
// event is sent again 5 s after system ready so that a host that came up late still hears it. The
// host can simulate an unplug, now or after a delay.
#include "kernel/dev/gpio.h"
#include "kernel/patchbay.h"
#include "zizov/SPU/board/gpio.h"
#include "zizov/SPU/service/GpioRunLoopEventSource.h"
#include "zizov/SPU/service/RunLoop.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/aopfw/services.h"
#include "zizov/wire/board.h"

namespace {

using spu::Bytes;
using spu::Status;

constexpr uint16_t kConnectorEvent = 229;
/// The identifiers of the dot projector's events and the infrared camera's.
constexpr uint32_t kProjectorIdentifier = 25, kInfraredIdentifier = 32;
/// The line's interrupt while plugged (level high), and switched off.
constexpr uint32_t kWatch = 0x802, kSwitchedOff = 0x80A;
constexpr base::Micros kRepeat{5'000'000};
constexpr base::Micros kMicrosPerSecond{1'000'000};

namespace key {
inline constexpr uint32_t kDetected = 208, kSimulatedState = 209, kSimulateAfter = 210;
}

/// The one-byte patch entry that leaves the infrared camera's connector unwatched.
constexpr kernel::Patch<uint8_t> kNoInfraredConnector{"dJUD"};

class Brindo final : public SPUService {
 public:
  Brindo(uint16_t pin, uint32_t identifier, bool optional)
      : pin_(pin), identifier_(identifier), optional_(optional) {
    source_.init<&Brindo::CheckConnector>(this);
    repeat_.init<&Brindo::Repeat>(this);
    simulation_.init<&Brindo::Simulate>(this);
  }

 private:
  Status start(RunLoop& loop) override;
  void systemReady(RunLoop& loop) override;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;

  void CheckConnector();
  void Repeat();
  void Simulate();
  void Send(bool unplugged, base::Micros time);

  uint8_t detected_unplug_ = 0;
  uint8_t simulated_state_ = 0;
  base::Micros last_event_{};
  const uint16_t pin_;
  const uint32_t identifier_;
  const bool optional_;
  GpioRunLoopEventSource source_;
  TimeoutEventSource repeat_;
  TimeoutEventSource simulation_;
};

Status Brindo::start(RunLoop& loop) {
  if (optional_ && kNoInfraredConnector.Read() != 0) return spu::kUnsupported;
  source_.setGpio(pin_);
  source_.setMode(kWatch);
  loop.addEventSource(source_);
  loop.addEventSource(repeat_);
  loop.addEventSource(simulation_);
  return spu::kOk;
}

void Brindo::systemReady(RunLoop& loop) {
  SPUService::systemReady(loop);
  source_.enableInterrupt();
  repeat_.arm(kRepeat);
}

Status Brindo::getProperty(uint32_t key, Reply& reply, Context context) {
  if (key == key::kDetected) return reply.Set(uint32_t{detected_unplug_});
  return SPUService::getProperty(key, reply, context);
}

Status Brindo::setProperty(uint32_t key, Bytes data, Context context) {
  if (key != key::kSimulatedState && key != key::kSimulateAfter)
    return SPUService::setProperty(key, data, context);
  const std::optional<uint32_t> value = base::Load<uint32_t>(data);
  if (!value) return SPU_FAIL(spu::kBadArgument);
  if (key == key::kSimulateAfter) {
    // In 64 bits: a count of seconds × 10^6 overflows 32 bits from 4295 s.
    simulation_.arm(kMicrosPerSecond * int64_t{*value});
    return spu::kOk;
  }
  const uint8_t state = *value != 0 ? 1 : 0;
  if (state == simulated_state_) return spu::kOk;
  simulated_state_ = state;
  last_event_ = SPU_get_current_timestamp();
  Send(state != 0, last_event_);
  return spu::kOk;
}

/// The line reads 1 once the module is unplugged.
void Brindo::CheckConnector() {
  bool level = false;
  (void)SPU_gpio_controller(pin_).GetLevel(spu::PinNumber(pin_), level);
  if (!level) return;
  last_event_ = source_.timestamp();
  detected_unplug_ = 1;
  (void)SPU_gpio_controller(pin_).Configure(spu::PinNumber(pin_), kSwitchedOff);
  Send(true, last_event_);
}

void Brindo::Repeat() {
  if (detected_unplug_ != 0) Send(true, last_event_);
}

void Brindo::Simulate() {
  simulated_state_ = 1;
  last_event_ = SPU_get_current_timestamp();
  Send(true, last_event_);
}

void Brindo::Send(bool unplugged, base::Micros time) {
  SPU_INFO("warning : %s B2B %s detected", name(), unplugged ? "unplug" : "plug");
  const uint8_t payload = unplugged ? 1 : 0;
  SPU_service_dispatch_data(descriptor(), kConnectorEvent, identifier_ << 16 | 2, time,
                            base::BytesOf(payload));
}

}  // namespace

SPUService* aopfw::CreateBrindoService() {
  return spu::MakeStatic<Brindo, 0>(spu::board::kProjectorPin, kProjectorIdentifier, false);
}

SPUService* aopfw::CreateCevarnService() {
  return spu::MakeStatic<Brindo, 1>(spu::board::kInfraredPin, kInfraredIdentifier, true);
}
