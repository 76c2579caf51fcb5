/*
 * Client requests arrive as properties, are stored in the sample controller, and come back as one
 * merged interval and batch, which ClientUpdate and SetBatch pass to the driver through
 * setSampleInterval. The bits of power_ decide when the device is switched: the first one set runs
 * PowerUp, and clearing the last one runs the power-off steps. current_interval_ is what the
 * driver reports back through setCurrentInterval, so it can differ from the interval requested,
 * and much of the code reads it as "running". Locking and test modes go through the same path,
 * which is why their steps depend on the order in which locked_, the test mode and
 * current_interval_ change. The remaining code answers properties and commands from this state and
 * keeps the optional statistics record.
 */
#include "zizov/SPU/sensor/PellumSensor.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "zizov/SPU/sensor/SensorController.h"
#include "zizov/SPU/sensor/SensorStatistics.h"
#include "zizov/SPU/service/SPUEndpoint.h"
#include "zizov/SPU/service/hub_hooks.h"
#include "zizov/SPU/service/startup.h"

namespace {

using spu::Status;

namespace key {
// Property keys, shared by setProperty, getProperty and GetFixed. kStatus to kLastStatus (57 to
// 60) is a range: getProperty subtracts kStatus to get the kind for printStatus, so the four must
// stay consecutive.
inline constexpr uint32_t kInterval = 0, kForcedOff = 12, kOutputMode = 13, kName = 15,
                          kDescription = 16, kIdentity = 17, kVersion = 18, kVersion2 = 19,
                          kBatch = 22, kTester = 23, kRates = 33, kFlag0 = 34, kFlag1 = 43,
                          kCap = 35, kDecimation = 36, kSettle = 45, kDeliveryMode = 50,
                          kCurrentInterval = 51, kPowerMode = 52, kLock = 53, kDump = 56,
                          kStatus = 57, kLastStatus = 60, kAccept = 61, kRawIntervals = 63,
                          kValue64 = 64, kBatches = 67, kTestMode = 80, kPowerRequest = 84,
                          kRawAttach = 88, kForcedPowerMode = 89, kVendor = 90, kProduct = 91;
}

namespace command {
// Opcodes of handleCommand, numbered apart from the property keys: 57 is the client list here and
// kStatus there.
inline constexpr uint32_t kReadRegisters = 2, kWriteRegisters = 3, kClientList = 57;
}

namespace test_mode {
// Values of the first word of property 80; 0 means that no test mode is on.
inline constexpr uint32_t kLocked = 2, kActive = 4, kStopped = 5, kSignal = 8, kClientRate = 9;
}

/// Registers that one command reads or writes, at most.
constexpr uint32_t kMostRegisterBytes = 128;
/// Property 80's answer, of which only the mode is written.
constexpr size_t kTestModeReply = 73;
/// The sensor hub's identity as a device: our own numbers.
constexpr uint16_t kVendorId = 0x7A5E, kProductId = 0x0001;
constexpr uint32_t kSystickReason = 1 << 1;
// Microseconds added to twice the effective batch before GapCheck calls a silence a gap.
constexpr uint32_t kGapSlack = 250'000;
constexpr uint32_t kDefaultActiveInterval = 10'000;
// Longest first, the same order into which setUpChannels sorts the sample intervals.
constexpr uint32_t kBatchThresholds[] = {1'000'000, 500'000, 200'000, 100'000, 50'000,
                                         20'000,    10'000,  5'000,   2'000,   1'000};

// Counts locked sensors across all instances, so the systick watchdogs are suspended by the first
// lock and resumed by the last unlock.
constinit std::atomic<uint32_t> locked_sensors = 0;
constinit SPUServiceDescriptor* systick = nullptr;
// Kept apart from the pointer so that a lookup that found nothing is remembered too and not
// repeated by the next sensor.
constinit bool systick_looked_up = false;

/// One record of the client list.
struct ClientRecord {
  // Holds at most 11 characters and the terminator, so "SensorTesterService" is listed as
  // "SensorTeste".
  char name[12];
  base::Le<uint32_t> interval;
  base::Le<uint32_t> batch;
  base::Le<uint32_t> first_extra;
  base::Le<uint32_t> second_extra;
  uint8_t in_use;
  uint8_t delivery_mode;
  uint8_t power_mode;
};
// The record is copied out byte for byte: 12 for the name, 4 * 4 for the words and 3 single bytes
// make 31. Padding or a new field would shift what the reader of the list sees.
static_assert(sizeof(ClientRecord) == 31);

// Copies as much as fits and always terminates it, but sets the length from the whole text. With
// room for 4 bytes, "abcde" is copied as "abc" plus the terminator, while SetLength gets 6. A text
// that was never set is kUnsupported.
Status SetText(const char* text, spu::Reply& reply) {
  if (text == nullptr) return spu::kUnsupported;
  if (reply.capacity() == 0) return spu::kOk;
  const size_t length = std::min(std::strlen(text), reply.capacity() - 1);
  std::memcpy(reply.buffer().data(), text, length);
  reply.buffer()[length] = std::byte{0};
  reply.SetLength(std::strlen(text) + 1);
  return spu::kOk;
}

/// A fixed 4-byte answer needs room for it.
Status SetWord(uint32_t value, spu::Reply& reply) {
  if (reply.capacity() < 4) return SPU_FAIL(spu::kBadArgument);
  return reply.Set(value);
}

// Finds a readable name for a client identity, which is a bare address: it may be a service object
// or that service's endpoint, so both are compared. An address that matches neither, such as the
// one used by the active test mode, is printed as a pointer.
void NameClient(const void* client, char (&name)[12]) {
  if (client == nullptr) {
    std::snprintf(name, sizeof(name), "(null)");
    return;
  }
  for (SPUServiceDescriptor* service : spu::ListedServices()) {
    if (service->object == nullptr) continue;
    const void* object = service->object;
    if (object == client || static_cast<const void*>(service->object->endpoint()) == client) {
      std::snprintf(name, sizeof(name), "%s", service->name);
      return;
    }
  }
  std::snprintf(name, sizeof(name), "%p", client);
}

}  // namespace

// Tables.

const SensorTableEntry& SPU_table_at_least(SensorTable table, int32_t key) {
  // back() on an empty table would be undefined, so a table must have at least one entry.
  SPU_ASSERT(!table.empty());
  for (const SensorTableEntry& entry : table) {
    if (entry.key >= key) return entry;
  }
  return table.back();
}

// Relies on descending keys: with 20000, 10000, 5000 a key of 12000 finds 10000. A key of 3000 is
// below them all, so `found` is set to 5000 and the result is false; `found` is thus set in both
// cases.
bool SPU_table_at_most(SensorTable table, int32_t key, const SensorTableEntry*& found) {
  SPU_ASSERT(!table.empty());
  for (const SensorTableEntry& entry : table) {
    if (entry.key <= key) {
      found = &entry;
      return true;
    }
  }
  found = &table.back();
  return false;
}

const SensorTableEntry* SPU_table_with_value(SensorTable table, int32_t value) {
  for (const SensorTableEntry& entry : table) {
    if (entry.value == value) return &entry;
  }
  return nullptr;
}

// Device operations with a default.

SensorController& PellumSensor::controller() const {
  // attachController must have run before anything here that reads or changes client requests.
  SPU_ASSERT(controller_ != nullptr);
  return *controller_;
}

uint32_t PellumSensor::closestInterval(uint32_t interval) {
  if (rates_.empty()) return 0;
  const SensorTableEntry* found = nullptr;
  (void)SPU_table_at_most(rates_, static_cast<int32_t>(interval), found);
  // The bool of the lookup can be ignored because `found` points at the last entry when nothing
  // matched. Only an empty table has no answer, and that gives 0 above.
  return static_cast<uint32_t>(found->key);
}

Status PellumSensor::listIntervals(std::span<uint32_t> out, uint32_t& count) {
  // Set before the size check, so a caller whose span is too short still learns how many entries
  // are needed.
  count = static_cast<uint32_t>(rates_.size());
  if (out.empty()) return spu::kOk;
  if (out.size() < rates_.size()) return spu::kBadArgument;
  for (size_t i = 0; i < rates_.size(); ++i) out[i] = static_cast<uint32_t>(rates_[i].key);
  return spu::kOk;
}

// Accepts the known modes without touching the device; TestMode does the common work after this
// returns kOk. A driver overrides it to program its chip or to refuse a mode.
Status PellumSensor::setTestMode(uint32_t, uint32_t new_mode, Bytes) {
  switch (new_mode) {
    case 0:
    case test_mode::kLocked:
    case test_mode::kActive:
    case test_mode::kStopped:
    case test_mode::kSignal:
    case test_mode::kClientRate:
      return spu::kOk;
    default:
      return spu::kUnsupported;
  }
}

void PellumSensor::printStatus(uint32_t kind, spu::Reply& stream) {
  if (statistics_ != nullptr) {
    // Each kind below 3 covers a pair of neighbouring entries: kind 0 prints 0 and 1, kind 2
    // prints 4 and 5.
    if (kind < 3) statistics_->Print(2 * kind, 2 * kind + 1, stream);
    if (kind == 3) {
      // Stamped just before printing, so the other times can be read against the moment of the
      // request.
      statistics_->Stamp(SensorStatistics::kNow, SPU_get_current_timestamp());
      statistics_->Print(SensorStatistics::kNow, SensorStatistics::kEntries - 1, stream);
    }
  }
  if (kind != 3) return;
  std::array<char, 16> text;
  // snprintf returns the length the text would have had, or a negative value on error. The clamp
  // below therefore bounds it by zero, by the room left in the stream and by the buffer without
  // its terminator.
  const int length = std::snprintf(text.data(), text.size(), "power=[%u]", power_);
  const size_t room = stream.capacity() - stream.length();
  (void)stream.AppendBytes(std::as_bytes(std::span(text).first(
      std::min({static_cast<size_t>(std::max(length, 0)), room, text.size() - 1}))));
}

// Calls for the drivers.

bool PellumSensor::acceptSample(base::Micros time) {
  // A test mode counts as running even with an interval of 0, so samples can pass while no client
  // asks for any.
  const bool running = current_interval_ != 0 || controller().testMode() != 0;
  if (!running || (accept_ == 0 && !spu::CalibrationRequested())) return false;
  // Counted before the deadlines are checked, so samples dropped while the sensor settles are
  // included. PowerUp starts the count again.
  ++accepted_samples_;
  // Strictly later than both: a sample stamped exactly at a deadline is still dropped.
  return time > power_on_deadline_ && time > reconfiguration_deadline_;
}

// Drivers report here what the device really does. `ratio` scales the interval for the residency
// channel only, and a ratio of 2 or more selects power state 2 instead of 1. It must not be 0.
void PellumSensor::setCurrentInterval(uint32_t interval, uint32_t ratio) {
  SPU_ASSERT_VALUE(ratio != 0, interval);
  interval_channel_.setByValue(interval * ratio);
  power_channel_.setState(interval == 0 ? 0 : ratio < 2 ? 1 : 2);
  // The channels above are updated first because the ratio can change while the interval stays the
  // same. Only a changed interval is passed to the controller and broadcast.
  if (interval == current_interval_) return;
  current_interval_ = interval;
  controller().rateChanged(interval);
  // The broadcast carries whole samples per second: 10,000 µs gives 100, a stopped sensor gives 0,
  // and so does any interval above one second.
  const uint32_t rate = interval != 0 ? 1'000'000 / interval : 0;
  SPU_service_broadcast(spu::broadcast_code::kSensorRateChanged, 0, base::BytesOf(rate),
                        descriptor());
}

// Reads current_interval_, so setCurrentInterval has to come first when both change, as in the
// stop branch of ClientUpdate.
void PellumSensor::setBatchInterval(uint32_t batch) {
  batch_interval_ = batch;
  batch_channel_.setByValue(current_interval_ != 0 ? batch : 0);
  const uint32_t interval = controller().getKind(EndpointClient(), client_kind::kInterval);
  const uint32_t endpoint_batch = controller().getKind(EndpointClient(), client_kind::kBatch);
  endpoint_batch_ = 0;
  if (batch != 0 && interval != 0 && current_interval_ != 0) {
    // The endpoint's batch is rounded down to whole device batches and then counted in samples.
    // With a batch of 100,000, an endpoint batch of 250,000 and an interval of 10,000, that is
    // 100,000 * 2 / 10,000 = 20. An endpoint batch shorter than the device's gives 0. The product
    // is 64 bits wide so that it cannot wrap.
    endpoint_batch_ = static_cast<uint32_t>(uint64_t{batch} * (endpoint_batch / batch) / interval);
  }
  if (endpoint() != nullptr) endpoint()->setDoorbellThreshold(endpoint_batch_);
}

void PellumSensor::setProperty64(uint32_t value) {
  property64_ = value;
  // Uses the same code as a rate change; the argument, 64 here and 0 there, tells receivers which
  // value they got.
  SPU_service_broadcast(spu::broadcast_code::kSensorRateChanged, 64, base::BytesOf(value),
                        descriptor());
}

void PellumSensor::notifySystick(uint64_t time) {
  // Still null until the first systemReady has run the lookup, and afterwards if no such service
  // was found.
  if (systick == nullptr) return;
  SPU_service_broadcast(systick, spu::broadcast_code::kSensorTick, time, {}, descriptor());
}

void PellumSensor::setIdentity(uint32_t value, const char* name, const char* description,
                               const char* version) {
  // Only the pointers are kept, so the strings must live as long as the sensor; literals do.
  identity_ = value;
  name_ = name;
  description_ = description;
  version_ = version;
}

void PellumSensor::closeGap(base::Micros time) {
  if (statistics_ == nullptr || !gap_open_) return;
  statistics_->Stamp(SensorStatistics::kGapClosed, time);
  // Lets GapCheck open the next gap, and the new last_sample_time_ makes it measure from this
  // sample.
  gap_open_ = false;
  last_sample_time_ = time;
}

// Life cycle.

void PellumSensor::systemReady(RunLoop&) {
  if (!systick_looked_up) {
    systick = SPU_service_find_by_name("systick");
    systick_looked_up = true;
  }
  (void)controller().start();
}

void PellumSensor::setUpChannels(const char* sensor_name, SensorStatistics* record) {
  statistics_ = record;
  // The service index fills the bits above the low byte and the channel number the low byte: index
  // 5 gives 0x500 to 0x503. This keeps the ids of different sensors apart.
  const uint64_t id = descriptor()->index;
  name_channel_.reset();
  name_channel_.setUp(id << 8 | 0, sensor_name, "VUZ Sensors", ResidencyChannel::kOffOn);
  std::array<char, 32> group;
  std::snprintf(group.data(), group.size(), "%s power", sensor_name);
  power_channel_.reset();
  power_channel_.setUp(id << 8 | 1, "power mode", group.data(), ResidencyChannel::kPowerModes);
  std::array<uint32_t, 10> intervals{};
  uint32_t count = 0;
  // The array holds ten intervals. The default listIntervals refuses a longer table with
  // kBadArgument, and the sensor then goes without an interval channel.
  if (listIntervals(intervals, count) == spu::kOk && count != 0) {
    // The thresholds go from the longest interval down.
    std::span<uint32_t> used = std::span(intervals).first(std::min<size_t>(count, 10));
    std::ranges::sort(used, [](uint32_t a, uint32_t b) { return a > b; });
    interval_channel_.setUpByValue(id << 8 | 2, "sample interval", group.data(), used);
  }
  batch_channel_.setUpByValue(id << 8 | 3, "batch interval", group.data(), kBatchThresholds);
  controller().setTestClient(EndpointClient());
}

// Client requests and power.

Status PellumSensor::ClientUpdate(uint32_t interval, const void* client) {
  const base::Micros now = SPU_get_current_timestamp();
  // Taken before anything changes, since the drivers' calls to setCurrentInterval below overwrite
  // the value.
  const bool was_running = current_interval_ != 0;
  controller().setClientInterval(interval, client);
  const uint32_t requested = controller().requestedInterval();
  const uint32_t previous_endpoint_interval = endpoint_interval_;
  if (statistics_ != nullptr) {
    GapCheck(now);
    if (requested == 0 && was_running) statistics_->Stamp(SensorStatistics::kStopped, now);
    // The sensor may have no endpoint, and then a null client would compare equal to it; the null
    // check keeps such calls out of the endpoint's stamps.
    if (client == EndpointClient() && client != nullptr) {
      endpoint_interval_ = interval;
      if (interval == 0 && previous_endpoint_interval != 0)
        statistics_->Stamp(SensorStatistics::kEndpointStopped, now);
    }
  }

  if (requested != 0) {
    if ((power_ & kPoweredForClients) == 0) {
      // The device may already be on for kPoweredOther. In that case only the client bit and
      // streaming are added, without another self check or settle time.
      if (power_ == 0) SPU_TRY(PowerUp());
      power_ |= kPoweredForClients;
      if (const Status status = setStreaming(true); status != spu::kOk) return SPU_FAIL(status);
    }
    effective_batch_ = controller().effectiveBatchInterval();
    // No reprogramming here, because setSampleInterval follows at once and the driver can read the
    // new mode through requestedPowerMode.
    UpdatePowerMode(false);
    // A refused interval does not fail the client's request: the method still returns kOk, and the
    // request stays in the controller.
    if (const Status status = setSampleInterval(requested, effective_batch_); status != spu::kOk)
      (void)SPU_FAIL(status);
  } else if (power_ != 0) {
    // The interval goes to 0 first so that setBatchInterval sees a stopped sensor and clears the
    // endpoint's doorbell threshold.
    setCurrentInterval(0);
    setBatchInterval(0);
    setProperty64(0);
    (void)setStreaming(false);
    (void)PowerDown(kPoweredForClients);
  }

  if (statistics_ != nullptr) {
    GapCheck(now);
    if (!was_running && current_interval_ != 0) statistics_->Stamp(SensorStatistics::kStarted, now);
    if (client == EndpointClient() && client != nullptr && previous_endpoint_interval == 0 &&
        interval != 0)
      statistics_->Stamp(SensorStatistics::kEndpointStarted, now);
  }
  return spu::kOk;
}

// Self check, then power, then the settle deadline. A driver without a self check answers
// kUnsupported, which is no failure. The caller sets the bit in power_ once this succeeds.
Status PellumSensor::PowerUp() {
  if (const Status status = runSelfCheck(true); status != spu::kOk && status != spu::kUnsupported)
    return SPU_FAIL(status);
  if (const Status status = setPower(true); status != spu::kOk) return SPU_FAIL(status);
  name_channel_.setState(1);
  accepted_samples_ = 0;
  power_on_deadline_ = SPU_get_current_timestamp() + base::Micros(settle_time_);
  return spu::kOk;
}

Status PellumSensor::PowerDown(uint8_t mask) {
  // With power_ at 3 and a mask of 1, bit 1 remains and the device stays on. Only when no bit is
  // left does the code below switch it off.
  power_ &= static_cast<uint8_t>(~mask);
  if (power_ != 0) return spu::kOk;
  if (const Status status = setPower(false); status != spu::kOk) return SPU_FAIL(status);
  const Status checked = runSelfCheck(false);
  name_channel_.setState(0);
  power_on_deadline_ = {};
  return checked == spu::kUnsupported ? spu::kOk : checked;
}

void PellumSensor::UpdatePowerMode(bool reprogram) {
  // A forced mode other than 0 wins over what the clients ask for; setting it back to 0 returns
  // the choice to the controller.
  const uint32_t mode =
      forced_power_mode_ != 0 ? forced_power_mode_ : controller().powerModeRequest();
  if (mode == power_mode_) return;
  // Stored before the driver is called, since the driver reads it through requestedPowerMode.
  power_mode_ = mode;
  if (reprogram && current_interval_ != 0)
    (void)setSampleInterval(current_interval_, effective_batch_);
}

Status PellumSensor::SetBatch(Bytes data, Context context) {
  const std::optional<uint32_t> batch = base::Load<uint32_t>(data);
  SPU_REQUIRE(batch.has_value(), spu::kBadArgument);
  controller().setClientBatch(*batch, context.identity());
  const uint32_t effective = controller().effectiveBatchInterval();
  // A client's batch often leaves the merged one unchanged; then neither the device is
  // reprogrammed nor the doorbell flushed.
  if (effective == effective_batch_) return spu::kOk;
  effective_batch_ = effective;
  if (current_interval_ != 0) (void)setSampleInterval(current_interval_, effective);
  if (context.identity() == EndpointClient() && endpoint() != nullptr) endpoint()->flushDoorbell();
  return spu::kOk;
}

// Locking and test modes.

void PellumSensor::Locking(bool on) {
  if (on) {
    if (locked_sensors.fetch_add(1) == 0) spu::hooks::SuspendSystickWatchdogs(kSystickReason, true);
    (void)PowerDown(kPoweredForClients | kPoweredOther);
    return;
  }
  const uint32_t before = locked_sensors.load();
  SPU_ASSERT_VALUE(before > 0, before);
  if (locked_sensors.fetch_sub(1) == 1) spu::hooks::SuspendSystickWatchdogs(kSystickReason, false);
  // Nothing cleared this at power-off. Left as it was, a restart at the same interval would look
  // like no change to setCurrentInterval, and ClientUpdate would not see it as a start. The zero
  // interval set next makes ClientUpdate work out the merged request again and power up if clients
  // remain.
  current_interval_ = 0;
  (void)setProperty(key::kInterval, base::BytesOf(uint32_t{0}), {});
}

Status PellumSensor::Lock(bool on) {
  if (controller().testMode() != 0) return spu::kNotReady;
  if (on == (locked_ != 0)) return spu::kOk;
  // Must precede Locking: on unlock, Locking calls setProperty, which answers kNotReady for as
  // long as locked_ is set. The equality check above keeps a repeated request from counting this
  // sensor twice.
  locked_ = on ? 1 : 0;
  Locking(on);
  return spu::kOk;
}

Status PellumSensor::TestMode(Bytes data) {
  const std::optional<uint32_t> mode = base::Load<uint32_t>(data);
  SPU_REQUIRE(mode.has_value(), spu::kBadArgument);
  const uint32_t old_mode = controller().testMode();
  // One test mode cannot replace another directly: going from 4 to 8 is refused, while 4 to 0 and
  // then 0 to 8 works. Repeating the current mode passes.
  if (old_mode != 0 && *mode != 0 && old_mode != *mode) return Status{0xE00002C5};
  // The driver decides first; if it refuses, the controller keeps the old mode and nothing else
  // has changed.
  if (const Status status = setTestMode(old_mode, *mode, data); status != spu::kOk)
    return SPU_FAIL(status);
  controller().setTestMode(*mode);
  const auto word_at = [&](size_t offset, uint32_t otherwise) {
    return data.size() >= offset + 4 ? base::Load<uint32_t>(data, offset).value_or(otherwise)
                                     : otherwise;
  };
  const Bytes zero = base::BytesOf(uint32_t{0});
  switch (*mode) {
    case 0:
      // The active mode samples as a client of its own under TestContext, an address inside this
      // object that differs from the object's own. Its request is withdrawn here under the same
      // identity.
      if (old_mode == test_mode::kActive) (void)ClientUpdate(0, TestContext());
      if (old_mode == test_mode::kLocked) Locking(false);
      (void)ClientUpdate(0, nullptr);
      break;
    case test_mode::kStopped:
    case test_mode::kClientRate:
      (void)setProperty(key::kInterval, zero, {});
      break;
    case test_mode::kLocked:
      Locking(true);
      break;
    case test_mode::kActive: {
      // A payload of only the mode word gets the default of 10,000 µs, or 100 samples per second.
      const uint32_t interval = data.size() >= 8 ? word_at(4, 0) : kDefaultActiveInterval;
      SPU_INFO("%s %s: activating active test mode [interval: %d]", name(),
               description_ != nullptr ? description_ : "", static_cast<int>(interval));
      (void)ClientUpdate(interval, TestContext());
      break;
    }
    case test_mode::kSignal: {
      // Both words are optional. The default level 0x8000 is 0.5 in 16.16.
      const uint32_t sub_mode = word_at(4, 0), level = word_at(8, 0x8000);
      controller().setTestSignal(sub_mode, level);
      SPU_INFO("%s %s: activating FingerID test mode [mode=%d level=%d amplitude: %d]", name(),
               description_ != nullptr ? description_ : "", static_cast<int>(sub_mode),
               static_cast<int>(level), rawToUnits(static_cast<int32_t>(level)));
      break;
    }
    default:
      break;
  }
  return spu::kOk;
}

// Properties.

Status PellumSensor::setProperty(uint32_t key, Bytes data, Context context) {
  // While locked, only the lock property itself can be set; otherwise nothing could undo the lock.
  if (locked_ != 0 && key != key::kLock) return SPU_FAIL(spu::kNotReady);
  const std::optional<uint32_t> word = base::Load<uint32_t>(data);
  const auto need_word = [&] { return word.has_value() ? spu::kOk : SPU_FAIL(spu::kBadArgument); };
  switch (key) {
    case key::kInterval:
      SPU_TRY(need_word());
      return ClientUpdate(*word, context.identity());
    case 9:
    case 10:
    case 11:
    case 24:
    case 26:
    case 29:
      return spu::kUnsupported;
    case key::kForcedOff:
      (void)PowerDown(kPoweredForClients | kPoweredOther);
      return spu::kOk;
    case key::kOutputMode:
      SPU_TRY(need_word());
      // The property is 0 or 1 while the field holds kCalibrated (2) or kRaw (1); GetFixed maps it
      // back.
      output_mode_ = *word != 0 ? kRaw : kCalibrated;
      return spu::kOk;
    case key::kBatch:
      return SetBatch(data, context);
    case key::kFlag0:
    case key::kCap:
      SPU_TRY(need_word());
      controller().setFlag(
          key == key::kFlag0 ? SensorController::kFlagProperty34 : SensorController::kFlagCap,
          *word != 0);
      (void)controller().requestedInterval();
      return spu::kOk;
    case key::kDecimation:
      SPU_TRY(need_word());
      controller().setFlag(SensorController::kFlagDecimation, *word != 0);
      return spu::kOk;
    case 38:
      return spu::kOk;
    case key::kDeliveryMode:
      SPU_TRY(need_word());
      controller().setKind(context.identity(), client_kind::kDeliveryMode, *word);
      return spu::kOk;
    case key::kLock:
      SPU_TRY(need_word());
      return Lock(*word != 0);
    case key::kAccept:
      SPU_TRY(need_word());
      accept_ = *word;
      return spu::kOk;
    case key::kTestMode:
      return TestMode(data);
    case key::kPowerRequest:
      SPU_TRY(need_word());
      controller().setClientPowerMode(*word, context.identity());
      UpdatePowerMode(true);
      return spu::kOk;
    case key::kRawAttach:
      SPU_REQUIRE(!data.empty(), spu::kBadArgument);
      // Takes a single byte, unlike its neighbours, which need a full word.
      raw_attachments_ = std::to_integer<uint8_t>(data[0]);
      return spu::kOk;
    case key::kForcedPowerMode:
      SPU_TRY(need_word());
      forced_power_mode_ = *word;
      UpdatePowerMode(true);
      return spu::kOk;
    default:
      return SPUService::setProperty(key, data, context);
  }
}

Status PellumSensor::getProperty(uint32_t key, Reply& reply, Context context) {
  switch (key) {
    case 11:
    case 24:
    case 26:
    case 29:
    case 68:
      return spu::kUnsupported;
    case key::kName:
      return SetText(name_, reply);
    case key::kDescription:
      return SetText(description_, reply);
    case key::kVersion:
    case key::kVersion2:
      return SetText(version_, reply);
    case key::kTester: {
      SPUServiceDescriptor* tester = SPU_service_find_by_name("SensorTesterService");
      if (tester == nullptr) return spu::kUnsupported;
      // Passed on to the tester service under the same key, with this sensor's descriptor as the
      // caller.
      return SPU_service_get_property(tester, key, reply, descriptor());
    }
    case key::kRates:
      return SupportedRates(reply);
    case key::kCurrentInterval: {
      uint32_t interval = 0;
      const Status status = currentInterval(interval);
      if (status != spu::kOk) return status;
      return reply.Set(interval);
    }
    case key::kPowerMode:
      return currentPowerMode(reply);
    case key::kDump:
      return RegisterDump(reply);
    case key::kRawIntervals: {
      const auto out =
          std::span(reinterpret_cast<uint32_t*>(reply.buffer().data()), reply.capacity() / 4);
      uint32_t count = 0;
      const Status status = listIntervals(out, count);
      // With room for less than one word the span is empty, listIntervals only counts, and the
      // length comes to the full size: 7 intervals give 28.
      reply.SetLength(status == spu::kOk ? 4 * count : 0);
      return status;
    }
    case key::kBatches: {
      // Five words of 4 bytes.
      if (reply.capacity() < 20) return SPU_FAIL(spu::kBadArgument);
      const uint32_t words[] = {batch_interval_, effective_batch_,
                                controller().getKind(EndpointClient(), client_kind::kBatch),
                                controller().getKind(EndpointClient(), client_kind::kInterval),
                                endpoint_batch_};
      return reply.SetBytes(std::as_bytes(std::span(words)));
    }
    case key::kTestMode: {
      if (reply.capacity() < kTestModeReply) return SPU_FAIL(spu::kBadArgument);
      // Only the first word carries a value, so the rest is cleared to keep old buffer contents
      // out of the answer.
      std::ranges::fill(reply.buffer().first(kTestModeReply), std::byte{0});
      (void)base::Store(reply.buffer(), controller().testMode());
      reply.SetLength(kTestModeReply);
      return spu::kOk;
    }
    case key::kVendor:
    case key::kProduct:
      if (reply.capacity() < 2) return SPU_FAIL(spu::kBadArgument);
      // Both constants are uint16_t, so the answer is two bytes wide, matching the check above.
      return reply.Set(key == key::kVendor ? kVendorId : kProductId);
    default:
      break;
  }
  if (key >= key::kStatus && key <= key::kLastStatus) {
    // printStatus appends and works out its room from the current length, so the reply has to
    // start empty.
    reply.SetLength(0);
    printStatus(key - key::kStatus, reply);
    return spu::kOk;
  }
  bool handled = false;
  const Status status = GetFixed(key, reply, handled);
  // `handled` separates a key that GetFixed answered, even with an error, from one it does not
  // know, which goes on to the base service.
  return handled ? status : SPUService::getProperty(key, reply, context);
}

Status PellumSensor::GetFixed(uint32_t key, Reply& reply, bool& handled) {
  handled = true;
  const uint8_t flags = controller().flags();
  switch (key) {
    case key::kInterval:
      return SetWord(current_interval_, reply);
    case key::kOutputMode:
      return SetWord(output_mode_ == kRaw ? 1 : 0, reply);
    case key::kIdentity:
      return SetWord(identity_, reply);
    case 25:
    case 38:
    case 49:
      return SetWord(0, reply);
    case key::kFlag0:
      return SetWord(flags & SensorController::kFlagProperty34 ? 1 : 0, reply);
    case key::kFlag1:
      return SetWord(flags & SensorController::kFlagBelowCap ? 1 : 0, reply);
    case key::kCap:
      return SetWord(flags & SensorController::kFlagCap ? 1 : 0, reply);
    case key::kDecimation:
      return SetWord(flags & SensorController::kFlagDecimation ? 1 : 0, reply);
    case key::kSettle:
      return SetWord(settle_time_, reply);
    case key::kLock:
      return SetWord(locked_, reply);
    case key::kAccept:
      return SetWord(accept_, reply);
    case key::kValue64:
      return SetWord(property64_, reply);
    case key::kPowerRequest:
      return SetWord(controller().powerModeRequest(), reply);
    case key::kRawAttach:
      return SetWord(raw_attachments_, reply);
    default:
      handled = false;
      return spu::kUnsupported;
  }
}

Status PellumSensor::SupportedRates(Reply& reply) {
  const auto out =
      std::span(reinterpret_cast<uint32_t*>(reply.buffer().data()), reply.capacity() / 4);
  uint32_t count = 0;
  if (const Status status = listIntervals(out, count); status != spu::kOk) {
    reply.SetLength(0);
    return status;
  }
  size_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t interval = out[i];
    if (interval > 1'000'000) continue;
    // Converts in place: `kept` never passes `i`, so no interval is overwritten before it is read.
    // 5,000 µs becomes 200 per second, and intervals above one second were skipped because they
    // would round to 0.
    out[kept++] = interval != 0 ? 1'000'000 / interval : 0;
  }
  reply.SetLength(4 * kept);
  return spu::kOk;
}

Status PellumSensor::RegisterDump(Reply& reply) {
  const std::span<const uint8_t> registers = registerDumpList();
  // A count word, then two 16-bit values per register, address and content: 3 registers need 16
  // bytes.
  if (reply.capacity() < 4 + 4 * registers.size()) return SPU_FAIL(spu::kBadArgument);
  (void)reply.Set(static_cast<uint32_t>(registers.size()));
  for (const uint8_t reg : registers) {
    // Reset for each register because the status of the read is ignored; a read that stores
    // nothing shows as 0.
    std::byte value{0};
    (void)readRegisters(reg, std::span(&value, 1));
    const uint16_t record[] = {reg, std::to_integer<uint16_t>(value)};
    (void)reply.AppendBytes(std::as_bytes(std::span(record)));
  }
  return spu::kOk;
}

// Commands.

Status PellumSensor::handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) {
  switch (opcode) {
    case command::kReadRegisters: {
      const std::optional<spu::wire::RegisterAccess> access =
          base::Load<spu::wire::RegisterAccess>(in);
      SPU_REQUIRE(access.has_value(), spu::kBadArgument);
      SPU_REQUIRE(access->length <= kMostRegisterBytes, spu::kBadArgument);
      // The length comes from the caller, so it is checked against the limit and the reply's room
      // before first() cuts the span, which must not exceed the buffer.
      SPU_REQUIRE(access->length <= reply.capacity(), spu::kBadArgument);
      const Status status = readRegisters(access->address, reply.buffer().first(access->length));
      reply.SetLength(access->length);
      return status;
    }
    case command::kWriteRegisters: {
      const std::optional<spu::wire::RegisterAccess> access =
          base::Load<spu::wire::RegisterAccess>(in);
      SPU_REQUIRE(access.has_value(), spu::kBadArgument);
      SPU_REQUIRE(access->length <= kMostRegisterBytes, spu::kBadArgument);
      // Only the bytes that came with the command are written.
      const Bytes data = in.subspan(sizeof(spu::wire::RegisterAccess));
      // first() below needs at least this many bytes; a command that announces more than it
      // brought is refused before any register is written.
      SPU_REQUIRE(access->length <= data.size(), spu::kBadArgument);
      reply.SetLength(0);
      return writeRegisters(access->address, data.first(access->length));
    }
    case command::kClientList:
      return ClientList(in, reply);
    default:
      return SPUService::handleCommand(opcode, in, reply, context);
  }
}

Status PellumSensor::ClientList(Bytes in, Reply& reply) {
  std::ranges::fill(reply.buffer(), std::byte{0});
  reply.SetLength(0);
  // No index, or UINT32_MAX, asks for the aggregate and every slot; another value asks for that
  // slot alone, without the aggregate. As UINT32_MAX is taken, index + 1 below cannot wrap.
  const uint32_t index = in.size() >= 4 ? *base::Load<uint32_t>(in) : UINT32_MAX;
  if (index == UINT32_MAX) {
    if (reply.capacity() < sizeof(ClientRecord)) return spu::kNoMemory;
    ClientRecord aggregate{};
    std::snprintf(aggregate.name, sizeof(aggregate.name), "<aggregate>");
    // The qualified name runs SensorController's own version, even if a derived controller
    // overrides it.
    aggregate.interval = controller().SensorController::requestedInterval();
    aggregate.batch = controller().effectiveBatchInterval();
    aggregate.in_use = 1;
    (void)reply.Append(aggregate);
  }
  auto& entries = controller().entries();
  const size_t first = index == UINT32_MAX ? 0 : index;
  const size_t last = index == UINT32_MAX ? entries.size() : index + 1;
  if (first >= entries.size()) return SPU_FAIL(spu::kBadArgument);
  for (size_t slot = first; slot < last; ++slot) {
    const SensorClientEntry& entry = entries[slot];
    ClientRecord record{};
    NameClient(entry.client(), record.name);
    record.interval = entry.get(client_kind::kInterval);
    record.batch = entry.get(client_kind::kBatch);
    record.first_extra = entry.get(client_kind::kFirstExtra);
    record.second_extra = entry.get(client_kind::kSecondExtra);
    record.in_use = entry.free() ? 0 : 1;
    record.delivery_mode = entry.delivery_mode();
    record.power_mode = static_cast<uint8_t>(entry.get(client_kind::kPowerMode));
    // Records that already fitted stay in the reply when the room runs out.
    if (reply.Append(record) != spu::kOk) return spu::kNoMemory;
  }
  return spu::kOk;
}

// News.

void PellumSensor::broadcast(uint32_t code, uint64_t argument, Bytes data, Context context) {
  if (code == spu::broadcast_code::kSensorRateChanged) {
    sensorRateChanged(static_cast<uint32_t>(argument), data, context);
    return;
  }
  // On each systick broadcast the dump registers are copied into the statistics record, as many as
  // both lists can hold. Without a record nothing is read from the device.
  if (code != spu::broadcast_code::kSystick || statistics_ == nullptr) return;
  const std::span<const uint8_t> registers = registerDumpList();
  for (size_t i = 0; i < std::min<size_t>(registers.size(), statistics_->registers.size()); ++i) {
    std::byte value{0};
    (void)readRegisters(registers[i], std::span(&value, 1));
    statistics_->registers[i] = std::to_integer<uint8_t>(value);
  }
}

void PellumSensor::GapCheck(base::Micros now) {
  if (statistics_ == nullptr) return;
  // With an effective batch of 100,000, a silence must exceed 2 * 100,000 + 250,000 = 450,000 µs.
  // An open gap is not stamped again until closeGap ends it. The test for a later `now` keeps the
  // subtraction from going below zero.
  if ((power_ & kPoweredForClients) != 0 && !gap_open_ && now > last_sample_time_ &&
      (now - last_sample_time_).count() > 2 * uint64_t{effective_batch_} + kGapSlack) {
    statistics_->Stamp(SensorStatistics::kGapOpened, now);
    gap_open_ = true;
  }
  last_sample_time_ = now;
}
