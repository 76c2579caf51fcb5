/*
 * Turns requests into settings held under lock_ and carries their effect to the client record on
 * "tza". Attaching or detaching a client, writing the interval and Configure all end in
 * Reconfigure, which adjusts the endpoint's thinning at once and signals ApplyReconfigure. That
 * compares what is wanted with client_, then activates the record or starts the grace timer if the
 * two differ. Samples flow the other way through sendSample, which serves the fast-path buffers
 * and the endpoint from the same settings.
 */
#include "zizov/motion/service/TZSPUDMService.h"

#include <algorithm>

#include "zizov/SPU/service/log.h"
#include "zizov/motion/events/TZLog.h"
#include "zizov/motion/modules/TZSPUDMProvider.h"

namespace tz {
namespace {

constexpr uint32_t kCommandOpcode = 32;
constexpr uint32_t kIntervalKey = 0, kStatusKey = 57, kCapacityKey = 81;
constexpr uint32_t kCapacity = 128;
constexpr uint8_t kAcceptCommand = 1, kConfigureCommand = 2, kUnknownCommand = 0xFF;
constexpr size_t kStatusTextLength = 21;

constexpr std::array<uint8_t, 21> kDescriptor = {0x06, 0x0C, 0xFF, 0x09, 0x00, 0xA1, 0x01,
                                                 0x85, 0x00, 0x15, 0x00, 0x26, 0xFF, 0x00,
                                                 0x75, 0x08, 0x95, 0x5C, 0x81, 0x02, 0xC0};
constexpr size_t kDescriptorIdOffset = 4;

/// Report every n-th sample of the 200 Hz gyro; an 8-bit count, so long intervals saturate.
uint8_t DecimationFor(uint32_t interval) {
  // The result is never 0, which the remainder in sendSample needs. Division rounds down: 12,500
  // gives 2, 20,000 gives 4, and 2,000,000 would give 400 but is held at 255.
  if (interval < TZSPUDMService::kSampleInterval) return 1;
  return static_cast<uint8_t>(std::min<uint32_t>(interval / TZSPUDMService::kSampleInterval, 255));
}

}  // namespace

TZSPUDMClient*& DeviceMotionClients() {
  // Constant-initialised, so a service built during static initialisation finds a null head
  // whatever the order of construction.
  static constinit TZSPUDMClient* head = nullptr;
  return head;
}

void TZSPUDMClient::bind(TZSPUDMProvider& bound) {
  provider = &bound;
  owner = nullptr;
  streaming = false;
  mode = 1;
  status = 0;
}

TZSPUDMService::TZSPUDMService(uint8_t id, TZAttitudeFilter& filter) : id_(id) {
  MRL_lock_init(&lock_);
  client_.service = this;
  client_.filter = &filter;
  client_.course_capable = id == 4 || id == 8;
  // The list points into this object and nothing here unlinks it, so the service must stay at its
  // address while the list is in use.
  client_.next = DeviceMotionClients();
  DeviceMotionClients() = &client_;
  reconfigure_.init<&TZSPUDMService::ApplyReconfigure>(this);
  grace_.init<&TZSPUDMService::OnGraceExpired>(this);
}

TZSPUDMService::TZSPUDMService(uint8_t id, TZAttitudeFilterCourse& filter)
    : TZSPUDMService(id, static_cast<TZAttitudeFilter&>(filter)) {
  client_.course = &filter;
}

void TZSPUDMService::attachTo(RunLoop& loop) {
  loop_ = &loop;
  loop.addEventSource(reconfigure_);
  loop.addEventSource(grace_);
  grace_.stop();
  ScopedLock guard(lock_);
  // While loop_ is null, Reconfigure can only leave the pending flag; without this check such a
  // change would wait for the next request.
  if (reconfigure_pending_) reconfigure_.signal();
}

void TZSPUDMService::systemReady(RunLoop&) {
  // If a lookup fails, ready_ stays false: interval writes and commands get kNotReady, and
  // Reconfigure does nothing.
  if (SPU_service_find_by_name("tza") == nullptr || SPU_service_find(0xFF00, 3) == nullptr ||
      SPU_service_find(0xFF00, 9) == nullptr) {
    return;
  }
  grace_.setInterval(kGrace, false);
  ScopedLock guard(lock_);
  ready_ = true;
}

// Fast-path clients.

SPUService::Status TZSPUDMService::attachClient(SPUClient& client) {
  ScopedLock guard(lock_);
  // Duplicates are not looked for: a client attached twice takes two slots and needs two detaches.
  if (client_count_ == kFastPathSlots) return spu::kBusy;
  fast_path_[client_count_++] = &client;
  TZ_LOG(1, "[TZSPUDMService-%u] FastPath client open -> %u", id_, client_count_);
  Reconfigure(false);
  return spu::kOk;
}

SPUService::Status TZSPUDMService::detachClient(SPUClient& client) {
  ScopedLock guard(lock_);
  const auto used = std::span(fast_path_).first(client_count_);
  // The last entry fills the gap, so the used slots stay dense for sendSample while their order
  // may change: removing A from A, B, C leaves C, B.
  const auto found = std::find(used.begin(), used.end(), &client);
  if (found == used.end()) return spu::kBadArgument;
  *found = used.back();
  used.back() = nullptr;
  --client_count_;
  TZ_LOG(1, "[TZSPUDMService-%u] FastPath client close -> %u", id_, client_count_);
  Reconfigure(false);
  return spu::kOk;
}

// Properties and commands.

SPUService::Status TZSPUDMService::getProperty(uint32_t key, Reply& reply, Context context) {
  switch (key) {
    case kIntervalKey: {
      if (reply.capacity() < sizeof(uint32_t)) return spu::kNoSpace;
      ScopedLock guard(lock_);
      // Answers with the interval in force, not the one requested: 12,500 µs reads back as 10,000
      // and a stopped endpoint as 0.
      return reply.Set<uint32_t>(effective_interval_ != 0 ? decimation_ * kSampleInterval : 0);
    }
    case kCapacityKey:
      if (reply.capacity() < sizeof(uint32_t)) return spu::kNoSpace;
      return reply.Set(kCapacity);
    case kStatusKey:
      return StatusText(reply);
    default:
      return SPUService::getProperty(key, reply, context);
  }
}

/// The status bits 0 to 15 as '0' and '1', then the fast-path client count.
SPUService::Status TZSPUDMService::StatusText(Reply& reply) {
  if (reply.capacity() < kStatusTextLength) return spu::kNoSpace;
  uint16_t status;
  uint8_t count;
  {
    ScopedLock guard(lock_);
    status = last_status_;
    count = client_count_;
  }
  std::array<char, kStatusTextLength> text{};
  text[0] = 2;
  // Bit 0 comes first, the reverse of usual binary notation: status 0x0101 puts a '1' at positions
  // 1 and 9. Two digits suffice for at most 16 clients, and the last byte stays zero.
  for (size_t bit = 0; bit < 16; ++bit) text[1 + bit] = (status >> bit) & 1 ? '1' : '0';
  text[17] = '-';
  text[18] = static_cast<char>('0' + count / 10);
  text[19] = static_cast<char>('0' + count % 10);
  return reply.SetBytes(std::as_bytes(std::span(text)));
}

SPUService::Status TZSPUDMService::setProperty(uint32_t key, Bytes data, Context context) {
  ScopedLock guard(lock_);
  if (!ready_) {
    TZ_LOG(1, "[TZSPUDMService-%u] setProperty() called when not ready.", id_);
    return spu::kNotReady;
  }
  if (key != kIntervalKey) return spu::kUnsupported;
  const std::optional<uint32_t> interval = base::Load<uint32_t>(data);
  if (!interval || data.size() != sizeof(uint32_t)) return spu::kBadArgument;
  // A caller with an identity must be the endpoint recorded by endpointNotification; one without
  // is let through. A refused write leaves the old interval in place.
  if (context.identity() != nullptr && context.identity() != endpoint_client_) {
    return spu::kUnsupported;
  }
  report_interval_ = *interval;
  if (report_interval_ > kLongestInterval) {
    TZ_LOG(1, "[TZSPUDMService-%u] Push suspended", id_);
    report_interval_ = 0;
  }
  Reconfigure(false);
  return spu::kOk;
}

SPUService::Status TZSPUDMService::getReportDescriptor(Reply& reply) {
  if (reply.capacity() < kDescriptor.size()) {
    reply.SetLength(0);
    return spu::kNoSpace;
  }
  std::array<uint8_t, 21> descriptor = kDescriptor;
  descriptor[kDescriptorIdOffset] = id_;
  return reply.SetBytes(std::as_bytes(std::span(descriptor)));
}

SPUService::Status TZSPUDMService::handleCommand(uint32_t opcode, Bytes in, Reply& reply,
                                                 Context context) {
  if (opcode != kCommandOpcode) return SPUService::handleCommand(opcode, in, reply, context);
  ScopedLock guard(lock_);
  if (!ready_) {
    TZ_LOG(1, "[TZSPUDMService-%u] processCommand() called when not ready.", id_);
    return spu::kNotReady;
  }
  uint8_t command = in.empty() ? kUnknownCommand : static_cast<uint8_t>(in[0]);
  // The lengths include the command byte. A wrong one ends in the default case, and Configure
  // relies on that when it reads bytes 1 and 2.
  if ((command == kAcceptCommand && in.size() != 5) ||
      (command == kConfigureCommand && in.size() != 3)) {
    command = kUnknownCommand;
  }
  TZ_LOG(1, "[TZSPUDMService-%u] Processing command 0x%02x", id_, command);
  switch (command) {
    case kAcceptCommand:
      return spu::kOk;
    case kConfigureCommand:
      return Configure(in);
    default:
      TZ_LOG(1, "[TZSPUDMService-%u] Unsupported command 0x%02x", id_, command);
      return spu::kUnsupported;
  }
}

/// {2, always-on, vision-compass-bias correction}; a new correction starts the client afresh.
SPUService::Status TZSPUDMService::Configure(Bytes command) {
  const auto always_on = static_cast<uint8_t>(command[1]);
  const auto correction = static_cast<uint8_t>(command[2]);
  TZ_LOG(1,
         "[TZSPUDMService-%u] Received configuration,alwaysOn,%d->%d,"
         "VisionCompassBiasCorrection,%d->%d",
         id_, always_on_ ? 1 : 0, always_on, vision_bias_correction_ ? 1 : 0, correction);
  // Compared before the new value is stored. A changed correction needs a reset because only
  // Activate copies it into the client record.
  const bool changed = vision_bias_correction_ != (correction != 0);
  always_on_ = always_on != 0;
  vision_bias_correction_ = correction != 0;
  Reconfigure(changed);
  return spu::kOk;
}

void TZSPUDMService::endpointNotification(SPUEndpoint& endpoint, spu::EndpointEvent kind,
                                          uint32_t value) {
  {
    ScopedLock guard(lock_);
    if (kind == spu::EndpointEvent::kAttached) endpoint_client_ = &endpoint;
    // Other state values leave push_enabled_ alone. It gates the fast-path writes only; endpoint
    // reports depend on effective_interval_.
    if (kind == spu::EndpointEvent::kState &&
        (value == spu::kEndpointOff || value == spu::kEndpointOn))
      push_enabled_ = value == spu::kEndpointOn;
  }
  SPUService::endpointNotification(endpoint, kind, value);
}

// Samples.

void TZSPUDMService::sendSample(spu::Bytes payload, base::Micros timestamp) {
  bool report = false;
  {
    ScopedLock guard(lock_);
    last_status_ = client_.status;
    if (push_enabled_) {
      for (uint8_t i = 0; i < client_count_; ++i)
        PingPongBuffer::write(fast_path_[i], timestamp, payload);
    }
    if (effective_interval_ != 0) {
      // With a decimation of 4 the counter passes 0, 1, 2, 3 and the fifth sample reports again.
      // Taking the remainder first also fits the counter to a decimation that has just shrunk, and
      // keeps the increment within 8 bits.
      decimation_counter_ = static_cast<uint8_t>(decimation_counter_ % decimation_);
      report = decimation_counter_ == 0;
      ++decimation_counter_;
    }
  }
  if (report) SPU_service_dispatch_event(descriptor(), 0, timestamp, payload);
}

// Reconfiguration. The host's side runs at once, under the lock; the provider's on "tza".

void TZSPUDMService::Reconfigure(bool reset) {
  if (!ready_) return;
  TZ_LOG(1, "[TZSPUDMService-%u] reportInterval,%u,enableAlwaysOn,%d,enableFastPath,%u", id_,
         report_interval_, always_on_ ? 1 : 0, client_count_ > 0 ? 1u : 0u);
  // With an interval of 0, a fast-path client or always-on still keeps the client active, but the
  // endpoint stays silent.
  if (report_interval_ != 0 || always_on_ || client_count_ > 0) {
    effective_interval_ = report_interval_;
    decimation_ = DecimationFor(report_interval_);
  } else {
    // Reports stop at once; the client itself stays for the grace period.
    effective_interval_ = 0;
  }
  // Kept until ApplyReconfigure takes it, so a later request without a reset cannot cancel one
  // still waiting.
  reset_pending_ = reset_pending_ || reset;
  reconfigure_pending_ = true;
  if (loop_ != nullptr) reconfigure_.signal();
}

// Reads the settings when it runs, so several quick requests end in the latest state. The lock is
// released early because Activate takes it itself.
void TZSPUDMService::ApplyReconfigure() {
  bool reset, active, streaming;
  {
    ScopedLock guard(lock_);
    reset = reset_pending_;
    reset_pending_ = false;
    reconfigure_pending_ = false;
    active = report_interval_ != 0 || always_on_ || client_count_ > 0;
    streaming = report_interval_ != 0;
  }
  // Each request ends a running grace period; if the client is still unwanted, the timer starts
  // anew below. A client wanted again in time skips Activate and so keeps its filter state.
  grace_.stop();
  // Clearing the owner makes the comparison below see an inactive record, so a wanted client
  // passes through Activate again, filter reset included.
  if (reset) {
    Deactivate();
    grace_.stop();
    Deactivate();
  }
  if (active && client_.streaming != streaming) {
    client_.streaming = streaming;
    client_.provider->reconfigure();
  }
  if (active == client_.active()) return;
  if (active) {
    Activate();
  } else {
    grace_.start();
  }
}

void TZSPUDMService::Activate() {
  TZSPUDMProvider& provider = *client_.provider;
  // Set first, so that active() already holds when the provider prepares the client and
  // reconfigures.
  client_.owner = this;
  {
    ScopedLock guard(lock_);
    client_.vision_bias_correction = vision_bias_correction_;
  }
  client_.mode = id_ == 8 ? 2 : 1;
  client_.status = 0;
  client_.vision_bias = 0;
  client_.filter->attach(provider.gyroState());
  client_.filter->reset();
  provider.prepareClient(client_);
  client_.set(dm_status::kBiasValid, provider.gyroState().biasValid());
  provider.reconfigure();
}

void TZSPUDMService::Deactivate() {
  client_.owner = nullptr;
  client_.streaming = false;
  client_.provider->reconfigure();
}

void TZSPUDMService::OnGraceExpired() {
  client_.streaming = false;
  client_.provider->reconfigure();
  Deactivate();
  ScopedLock guard(lock_);
  effective_interval_ = 0;
  decimation_ = 1;
  // From zero, the first sample after the next start is reported at once.
  decimation_counter_ = 0;
}

}  // namespace tz
