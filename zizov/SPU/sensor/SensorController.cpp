/*
 * Keeps what each client asks of one sensor and turns the driver's reports into deliveries per
 * client. Requests land in a table entry that is claimed on the client's first one.
 * `deliverReport` checks the report's time against the cached earliest due time, builds its own
 * copy, perturbs axis values and then walks the table. `setClientInterval`, `rateChanged` and
 * `deliverReport` share one convention: a due time lies half a sensor interval before the moment
 * the sample is ideally wanted.
 */
#include "zizov/SPU/sensor/SensorController.h"

#include <algorithm>
#include <cstring>

#include "zizov/SPU/sensor/PellumSensor.h"
#include "zizov/SPU/service/SPU_random.h"

namespace {

/// Offsets in an axis report's payload.
constexpr size_t kAxisOffsets[] = {6, 10, 14};
constexpr uint16_t kAccelType = 194, kAccelCopyType = 211;
/// A flag of `deliverReport` that sends the report to every client with a registration.
constexpr uint32_t kDeliverToAll = 1 << 1;
/// Test modes of the sensor base.
constexpr uint32_t kTestEveryReport = 1, kTestStopped = 5, kTestSignal = 8, kTestClientRate = 9;

}  // namespace

// Entries.

void SensorClientEntry::set(uint32_t kind, uint32_t value) {
  switch (kind) {
    case client_kind::kDeliveryMode:
      delivery_mode_ = static_cast<uint8_t>(value);
      break;
    case client_kind::kInterval:
      interval_ = value;
      break;
    case client_kind::kBatch:
      batch_ = value;
      break;
    case client_kind::kPowerMode:
      power_mode_ = static_cast<uint8_t>(value);
      break;
    case client_kind::kFirstExtra:
    case client_kind::kSecondExtra:
      extras_[kind - client_kind::kFirstExtra] = value;
      break;
    default:
      break;
  }
}

uint32_t SensorClientEntry::get(uint32_t kind) const {
  switch (kind) {
    case client_kind::kDeliveryMode:
      return delivery_mode_;
    case client_kind::kInterval:
      return interval_;
    case client_kind::kBatch:
      return batch_;
    case client_kind::kPowerMode:
      return power_mode_;
    case client_kind::kFirstExtra:
    case client_kind::kSecondExtra:
      return extras_[kind - client_kind::kFirstExtra];
    default:
      return 0;
  }
}

// The table.

SensorController::SensorController(PellumSensor& sensor, uint8_t flags)
    : sensor_(sensor), flags_(flags) {
  sensor.attachController(*this);
}

SensorClientEntry* SensorController::find(const void* client) {
  for (SensorClientEntry& entry : entries_) {
    // A free entry also holds a null client, so without the first test a search for null would
    // return one.
    if (!entry.free() && entry.client() == client) return &entry;
  }
  return nullptr;
}

SensorClientEntry& SensorController::findOrClaim(const void* client) {
  if (SensorClientEntry* entry = find(client)) return *entry;
  for (SensorClientEntry& entry : entries_) {
    if (entry.free()) {
      entry.claim(client);
      return entry;
    }
  }
  SPU_assert_failed_message(__FILE_NAME__, __LINE__, "mux table full");
}

void SensorController::setKind(const void* client, uint32_t kind, uint32_t value) {
  if (client != nullptr) findOrClaim(client).set(kind, value);
}

uint32_t SensorController::getKind(const void* client, uint32_t kind) {
  const SensorClientEntry* entry = find(client);
  return entry != nullptr ? entry->get(kind) : 0;
}

// Zero means "no request" and never wins: requests of 0, 5000 and 2000 give 2000, and the result
// is 0 only when nobody asks.
uint32_t SensorController::Smallest(uint32_t kind, bool active_only) const {
  uint32_t smallest = 0;
  for (const SensorClientEntry& entry : entries_) {
    if (entry.free() || (active_only && !entry.active())) continue;
    const uint32_t value = entry.get(kind);
    if (value != 0 && (smallest == 0 || value < smallest)) smallest = value;
  }
  return smallest;
}

uint32_t SensorController::SmallestActiveInterval() {
  return Smallest(client_kind::kInterval, true);
}

// Requests.

uint32_t SensorController::requestedInterval() {
  if (test_mode_ == kTestStopped) return 0;
  // A test client that is null or has no entry gives 0, the same answer as when no client wants
  // data.
  if (test_mode_ == kTestClientRate) return getKind(test_client_, client_kind::kInterval);
  return SmallestActiveInterval();
}

uint32_t CappedSensorController::requestedInterval() {
  uint32_t interval = SensorController::requestedInterval();
  if (interval == 0) return 0;
  // The cap works on the interval, so it sets a minimum rate: 5000 becomes 1250, while 1000 stays.
  // The branch below for longer intervals is therefore reached only with `kFlagCap` off.
  if ((flags() & kFlagCap) != 0 && interval >= kCap) interval = kCap;
  if (interval > kCap) {
    setFlag(kFlagBelowCap, false);
  } else {
    setFlag(kFlagBelowCap, (flags() & kFlagProperty34) != 0);
  }
  return interval;
}

void SensorController::setClientInterval(uint32_t interval, const void* client) {
  if (client != nullptr) {
    SensorClientEntry& entry = findOrClaim(client);
    entry.set(client_kind::kInterval, interval);
    const uint32_t current = sensor_.currentInterval();
    // Half a sensor interval in the past, so the next sample already qualifies. With the sensor at
    // 4000 µs and the time at 100000, the due time is 98000.
    entry.phase(current, SPU_get_current_timestamp().count() - current / 2);
  }
  earliest_due_ = kUnknown;
}

void SensorController::setClientBatch(uint32_t batch, const void* client) {
  setKind(client, client_kind::kBatch, batch);
}

void SensorController::setClientPowerMode(uint32_t mode, const void* client) {
  setKind(client, client_kind::kPowerMode, mode);
}

// A batch shorter than the client's own interval cannot take effect, hence the larger of the two.
// Interval 10000 with batch 50000 gives 50000, interval 20000 with batch 5000 gives 20000, and the
// result is 20000. The smallest plain interval is used only when no client has both.
uint32_t SensorController::effectiveBatchInterval() const {
  uint32_t smallest = 0;
  for (const SensorClientEntry& entry : entries_) {
    const uint32_t batch = entry.get(client_kind::kBatch);
    if (entry.free() || entry.interval() == 0 || batch == 0) continue;
    const uint32_t effective = std::max(entry.interval(), batch);
    if (smallest == 0 || effective < smallest) smallest = effective;
  }
  return smallest != 0 ? smallest : Smallest(client_kind::kInterval, false);
}

uint32_t SensorController::powerModeRequest() const {
  return Smallest(client_kind::kPowerMode, true);
}

void SensorController::rateChanged(uint32_t interval) {
  earliest_due_ = kUnknown;
  for (SensorClientEntry& entry : entries_) {
    if (!entry.active()) continue;
    // Adding half the old interval recovers the ideal time, and taking off half the new one
    // restores the convention. Due 95000 at 10000 µs means an ideal time of 100000; at 4000 µs the
    // due time becomes 98000.
    entry.phase(interval, entry.due() + entry.phased_interval() / 2 - interval / 2);
  }
}

// Delivery.

uint64_t SensorController::EarliestDue() {
  // `kUnknown` is the largest value, so it doubles as the start of the minimum search. With no
  // active client it stays, and `deliverReport` then drops ordinary reports at its first check.
  if (earliest_due_ != kUnknown) return earliest_due_;
  for (const SensorClientEntry& entry : entries_) {
    if (entry.active()) earliest_due_ = std::min(earliest_due_, entry.due());
  }
  return earliest_due_;
}

/// Each axis moves by a uniform amount in (-e, e), e being half a count in output units.
void SensorController::Perturb(std::span<std::byte> reports, size_t count, size_t stride) {
  const int32_t e = sensor_.rawToUnits(static_cast<int32_t>(test_level_));
  SPU_ASSERT_VALUE(e != 0x7FFFFFFF, e);
  if (e <= 0) return;
  // The number of whole values strictly between -e and e. For e = 3 it is 5: a draw from 0 to 4,
  // less 2, gives -2 to 2.
  const uint32_t span = 2 * static_cast<uint32_t>(e) - 1;
  // Drawn once per call, so both copies of an accelerometer report carry the same noise.
  const int32_t noise[] = {static_cast<int32_t>(SPU_random(span)) - (e - 1),
                           static_cast<int32_t>(SPU_random(span)) - (e - 1),
                           static_cast<int32_t>(SPU_random(span)) - (e - 1)};
  for (size_t report = 0; report < count; ++report) {
    const std::span<std::byte> payload = reports.subspan(report * stride + sizeof(SPUReportHeader));
    for (size_t axis = 0; axis < 3; ++axis) {
      int32_t value = base::Load<int32_t>(payload, kAxisOffsets[axis]).value_or(0);
      if (test_mode_ != kTestSignal) {
        value += noise[axis];
      } else if (test_sub_mode_ == 1) {
        value = noise[axis];
      } else if (test_sub_mode_ == 0) {
        value = e;
      } else {
        continue;
      }
      (void)base::Store(payload.subspan(kAxisOffsets[axis]), value);
    }
  }
}

bool SensorController::Wants(const SensorClientEntry& entry, uint64_t time, bool index1,
                             uint32_t flags) const {
  return index1 || test_mode_ == kTestEveryReport || (flags & kDeliverToAll) != 0 ||
         entry.delivery_mode() != SensorClientEntry::kDecimated || entry.due() < time ||
         (flags_ & kFlagDecimation) == 0;
}

void SensorController::deliverReport(spu::Bytes report, SPUServiceDescriptor* descriptor,
                                     bool index1, uint32_t flags, spu::Bytes attachments) {
  const std::optional<SPUReportHeader> header = base::Load<SPUReportHeader>(report);
  SPU_ASSERT(header.has_value());
  const uint64_t time = header->timestamp;
  // Spares the copying below when no client can be due yet; an `index1` report skips the test.
  if (!index1 && time < EarliestDue()) return;

  // The report, with its attachments behind it; an accelerometer's comes twice.
  const size_t single = report.size() + attachments.size();
  const size_t count = header->type == kAccelType ? 2 : 1;
  std::array<std::byte, 2 * kLongestReport> buffer;
  SPU_ASSERT_VALUE(single <= kLongestReport, single);
  for (size_t copy = 0; copy < count; ++copy) {
    const std::span<std::byte> out = std::span(buffer).subspan(copy * single, single);
    std::ranges::copy(report, out.begin());
    std::ranges::copy(attachments, out.begin() + static_cast<ptrdiff_t>(report.size()));
    SPUReportHeader joined = *header;
    // The length has to take in the attachments, because the receiver gets them as part of the
    // payload.
    joined.length = static_cast<uint32_t>(single - sizeof(SPUReportHeader));
    if (copy == 1) joined.type = kAccelCopyType;
    (void)base::Store(out, joined);
  }
  const std::span<std::byte> reports = std::span(buffer).first(count * single);
  if (SPU_is_axis_report(header->type)) Perturb(reports, count, single);

  for (SensorClientEntry& entry : entries_) {
    if (entry.free()) continue;
    // A decimated client without an interval is passed over here, before the flags and test modes
    // in `Wants` can let the report through.
    if (!index1 && entry.interval() == 0 && entry.delivery_mode() == SensorClientEntry::kDecimated)
      continue;
    if (!Wants(entry, time, index1, flags)) continue;
    if (!index1 && entry.delivery_mode() == SensorClientEntry::kDecimated) {
      // Counted from this sample, less half a sensor interval, so the nearest sample is taken
      // despite jitter. With the sensor at 2500 µs, a client at 10000 and a sample at 50000, the
      // next due time is 58750: 57500 is skipped and 60000 delivered.
      entry.phase(entry.phased_interval(), time + entry.interval() - entry.phased_interval() / 2);
      earliest_due_ = kUnknown;
    }
    if (entry.client() == test_client_) ++test_deliveries_;
    for (size_t copy = 0; copy < count; ++copy) {
      // Points into the local buffer, so it is valid only until this method returns.
      const std::span<const std::byte> one = reports.subspan(copy * single, single);
      const auto* joined = reinterpret_cast<const SPUReportHeader*>(one.data());
      spu::DeliverTo(descriptor, entry.client(),
                     {joined, one.subspan(sizeof(SPUReportHeader)), flags});
    }
  }
}
