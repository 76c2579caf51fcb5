// The proximity service's life cycle, its descriptor and properties, and the subscriptions of the
// hub's other services.
#include "zizov/proximity/BrevantService.h"

#include <cstring>

#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/SPU/service/descriptor.h"
#include "zizov/SPU/service/log.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/SPU/service/startup.h"
#include "zizov/aopfw/services.h"
#include "zizov/wire/proximity.h"
#include "zizov/wire/proximity_reports.h"

namespace proximity {
namespace {

using spu::proximity::Subscription;
namespace status_flag = spu::proximity::status_flag;

constexpr size_t kStack = 4096;
constexpr unsigned kPriority = 14;
constexpr uint64_t kResidencyId = 0x70726F78;  // 'prox'
constexpr const char* kStates[] = {"OFF",      "ACT_ECE", "ACT_FULL", "LOW_ECE",
                                   "LOW_FULL", "PKT_ECE", "PKT_FULL", "MON_ECE",
                                   "MON_FULL", "TRIGGRD", "HIFREQ"};

/// Vendor page, one collection of the five input reports, each with its usage equal to its id.
constexpr uint8_t kDescriptor[] = {
    0x06, 0x00, 0xFF, 0x95, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x0A, 0x08, 0x00,
    0xA1, 0x01, 0x09, 0xA0, 0x85, 0xA0, 0x76, 0x78, 0x01, 0x82, 0x22, 0x01,  // 376 bits
    0x09, 0xA2, 0x85, 0xA2, 0x76, 0x58, 0x04, 0x82, 0x22, 0x01,              // 1,112 bits
    0x09, 0xA1, 0x85, 0xA1, 0x76, 0x18, 0x04, 0x82, 0x22, 0x01,              // 1,048 bits
    0x09, 0xA3, 0x85, 0xA3, 0x76, 0x80, 0x01, 0x82, 0x22, 0x01,              // 384 bits
    0x09, 0xA4, 0x85, 0xA4, 0x76, 0x20, 0x01, 0x82, 0x22, 0x01,              // 288 bits
    0xC0};
static_assert(sizeof(kDescriptor) == 66);

constexpr uint32_t kSerialKey = 62;

/// Whether `handle` is a row of the service table with a service behind it.
SPUServiceDescriptor* ServiceOfHandle(uint64_t handle) {
  // Compares the number with each row's address and never dereferences it, so a client may send
  // any 64-bit value: one that is no row, or a row without an object or marked failed, gives null.
  for (SPUServiceDescriptor& row : spu::ServiceTable()) {
    if (reinterpret_cast<uintptr_t>(&row) == handle && row.object != nullptr &&
        !row.has(SPUServiceDescriptor::kFailed))
      return &row;
  }
  return nullptr;
}

}  // namespace

// Puts the same 32-bit rate into the four words at bytes 0, 4, 8 and 12 of block16, and 1.0 at
// byte 4 of block63, so both blocks hold usable values before the host writes them.
BrevantService::BrevantService() {
  const uint32_t rate = 12'800'000;
  for (size_t i = 0; i < 4; ++i) std::memcpy(&config_.block16[4 * i], &rate, 4);
  const float one = 1.0f;
  std::memcpy(&config_.block63[4], &one, 4);
}

// The steps depend on each other: the loop must exist before Setup receives it, the bus before
// Probe, and StartUp must succeed before the sensor's memory and last level are copied. Each
// failure returns at once and leaves the later fields at their initial values.
spu::Status BrevantService::init(RunLoop& loop) {
  SPU_TRY(SPUService::init(loop));
  SPU_INFO("Initializing Brevant!\n");
  loop_ = RunLoop::create("prox", nullptr, kStack, kPriority);
  if (loop_ == nullptr) return spu::kNoMemory;
  // Both timers call the same handler, so an expiry of the coexistence timer goes through the same
  // path as a scheduled scan.
  scan_timer_.init<&BrevantService::OnScanTimer>(this);
  coexistence_timer_.init<&BrevantService::OnScanTimer>(this);

  AOPTarget& target = AOP_get_target();
  const bool on_scm = target.usesScm(spu::interface::kProximity);
  const proximity::SensorBus bus{
      .i2c = on_scm ? nullptr : target.busControllerFor(target.proxI2CBus()),
      .interrupt_pin = target.gpioForInterface(spu::interface::kProximity)};
  // On SCM the I2C pointer is null by design, so it can't serve as the test there; the SCM
  // controller is looked up instead.
  const bool handle =
      on_scm ? target.scmController(target.proxScmIndex()) != nullptr : bus.i2c != nullptr;
  if (!handle) {
    SPU_ERROR("Failed to get I2C handle");
    return spu::kError;
  }
  SPU_INFO("Brevant using %s", on_scm ? "SCM" : "I2C");
  sensor_.Setup(bus, *loop_, statistics_lock_, counters_, &BrevantService::OnScanFinished, this);

  const bool found = sensor_.Probe() == spu::kOk;
  SPU_INFO("%s device %sfound.", "VL62L0", found ? "" : "NOT ");
  if (!found) {
    // The flag outlives the failed init and records the reason in the status flags.
    SetStatusFlag(status_flag::kAbsent, true);
    return spu::kNoDevice;
  }
  const Status started = sensor_.StartUp();
  // Only kDeviceError sets the self-check flag; other failures leave through SPU_TRY below with
  // their own status.
  if (started == kDeviceError) {
    SetStatusFlag(status_flag::kSelfCheck, true);
    return kDeviceError;
  }
  SPU_TRY(started);
  config_.spad_map = sensor_.memory().custom_map();
  // derived_ still holds DefaultDerivedCalibration() here, so detection has figures to work with
  // before a calibration block arrives.
  detection_.Initialise(derived_);
  SetStatusFlag(status_flag::kOwnCalibration, true);
  distance_offset_ = sensor_.memory().distance_offset();
  // Both clocks start from now, so the first intervals measured from them don't reach back to time
  // zero.
  threshold_clock_ = trim_clock_ = SPU_get_current_timestamp();
  level_written_ = sensor_.last_level();
  return spu::kOk;
}

// Attaches the timers to the loop made in init, not to the loop passed in, so OnScanTimer runs on
// "prox". Nothing is armed yet.
spu::Status BrevantService::start(RunLoop&) {
  SPU_INFO("%s:", "start");
  scan_timer_.attach(*loop_);
  coexistence_timer_.attach(*loop_);
  return spu::kOk;
}

void BrevantService::systemReady(RunLoop&) {
  residency_.setUp(kResidencyId, "prox", "VUZ Sensors", kStates);
  sensor_.EnableDataReady(false);
  statistics_.Attach(descriptor());
  SPU_INFO("Setting up Halvex coex manager");
  SPUServiceDescriptor* relay = SPU_service_find_by_name("isphalvex");
  const Status registered = SPU_service_register_data_callback(
      relay, &BrevantHalvexCoexManager::OnReport, &coexistence_, this);
  SPU_ASSERT_VALUE(registered == spu::kOk, registered);
  // Set last: until residency, statistics and the coexistence callback are in place,
  // dispatchCommand refuses the opcodes below kFirstInternal.
  ready_ = true;
}

void BrevantService::dispatchCommand(SPUCommand& command) {
  if (!ready_ && command.opcode < spu::opcode::kFirstInternal) {
    SPU_ERROR("Brevant not ready yet!");
    // The refused command never reaches the base class, so it has to be completed here for its
    // sender to get an answer.
    SPU_command_complete(&command, spu::kNotReady);
    return;
  }
  SPUService::dispatchCommand(command);
}

spu::Status BrevantService::getReportDescriptor(Reply& reply) {
  if (reply.capacity() < sizeof(kDescriptor)) return spu::kUnderrun;
  return reply.SetBytes(std::as_bytes(std::span(kDescriptor)));
}

spu::Status BrevantService::getProperty(uint32_t key, Reply& reply, Context context) {
  if (key != kSerialKey) return SPUService::getProperty(key, reply, context);
  std::array<char, SensorMemory::kSerialLength> serial;
  sensor_.memory().SerialString(serial);
  return reply.SetBytes(std::as_bytes(std::span(serial)));
}

spu::Status BrevantService::getNamedProperty(std::string_view name, Reply& reply,
                                             SPUClient* client) {
  if (name != "AOPSupportsTallyset") return SPUService::getNamedProperty(name, reply, client);
  return reply.Set(uint32_t{1});
}

spu::Status BrevantService::handleCommand(uint32_t opcode, Bytes in, Reply& reply,
                                          Context context) {
  if (opcode != spu::proximity::command::kSubscribe)
    return SPUService::handleCommand(opcode, in, reply, context);
  return Subscribe(in, reply, context);
}

/// Command 32. The handle must name a service of the table: events go to it.
spu::Status BrevantService::Subscribe(Bytes in, Reply& reply, Context) {
  SPU_INFO("VUZ Client message received");
  const std::optional<Subscription> request = base::Load<Subscription>(in);
  if (!request) return spu::kBadArgument;
  // A kind above kMode is answered with success and changes nothing; this comes before the handle
  // check, so its handle doesn't matter.
  if (request->kind > Subscription::kMode) return spu::kOk;
  SPUServiceDescriptor* client = ServiceOfHandle(request->handle);
  if (client == nullptr) return spu::kBadArgument;
  const bool on = request->subscribe != 0;
  if (request->kind == Subscription::kMode) {
    SPU_INFO("VUZ Client mode subscribe : %u", on ? 1u : 0u);
    if (!on) {
      clients_.Remove(client, BrevantAOPClientManager::kMode);
      return spu::kOk;
    }
    // Checked before Add, so that a client whose buffer can't take the answer isn't left
    // subscribed after an error. Unsubscribing returns above, since it sends no event back.
    if (reply.capacity() < sizeof(spu::proximity::ModeEvent)) {
      SPU_ERROR("Output buffer too small");
      return spu::kNoMemory;
    }
    SPU_TRY(clients_.Add(client, BrevantAOPClientManager::kMode));
    uint8_t requested = 0;
    {
      // Copies the one byte under the lock and releases it before the reply is built.
      const kernel::LockGuard guard(lock_);
      requested = modes_.requested;
    }
    // The new subscriber learns the requested mode from this reply and needn't wait for the next
    // change.
    return reply.Set(spu::proximity::ModeEvent{.tag = 1, .mode = requested});
  }
  SPU_INFO("VUZ Client state subscribe : %u", on ? 1u : 0u);
  // Counted before the change so that the step from no subscriber to the first can be told apart
  // below. Going from 0 to 1 asks for a new evaluation; going from 1 to 2, or removing a client,
  // does not.
  const unsigned before = clients_.StateSubscribers();
  if (on) {
    SPU_TRY(clients_.Add(client, BrevantAOPClientManager::kState));
  } else {
    clients_.Remove(client, BrevantAOPClientManager::kState);
  }
  if (before == 0 && clients_.StateSubscribers() != 0) {
    bool measuring = false;
    {
      const kernel::LockGuard guard(lock_);
      modes_.reevaluate = true;
      modes_.first_subscriber = true;
      const uint8_t mode = modes_.current;
      // A measurement under way in modes 2 to 7 or 15 is left to finish. In mode 8, or in any
      // other phase, the timer is fired instead.
      measuring = phase_ == Phase::kMeasuring && ((mode >= 2 && mode <= 7) || mode == 15);
    }
    // Fired after the lock is released and after both flags are set, so the handler finds the
    // request already recorded.
    if (!measuring) ArmScanTimerNow();
  }
  return spu::kOk;
}

// An interval of zero makes the handler due at once, but on the "prox" loop: callers on the
// command path only request a scan and don't run it.
void BrevantService::ArmScanTimerNow() {
  scan_timer_.setInterval(base::Micros(0));
  scan_timer_.start();
}

// The lock covers the whole read and write, so two callers changing different bits can't lose each
// other's change. The cast drops the upper bits that ~ produces in int: flags 0x0005 with bit
// 0x0004 turned off give 0x0001.
void BrevantService::SetStatusFlag(uint16_t bit, bool on) {
  const kernel::LockGuard guard(statistics_lock_);
  status_flags_ = static_cast<uint16_t>(on ? status_flags_ | bit : status_flags_ & ~bit);
}

}  // namespace proximity

SPUService* aopfw::CreateProximityService() { return spu::MakeStatic<proximity::BrevantService>(); }
