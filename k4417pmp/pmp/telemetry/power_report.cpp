/*
 * Keeps one record in memory that the window processing fills field by field and PowerReportSend
 * passes to the report FIFO. PowerReportCreate allocates it and writes its markers once; until
 * that has succeeded, the setters and the send do nothing, so callers need no check of their own.
 * The record is not cleared between sends, so a field that a window does not write goes out with
 * its earlier value.
 */
#include "k4417pmp/pmp/telemetry/power_report.h"

#include <cstdlib>
#include <cstring>
#include <span>

#include "base/time.h"
#include "k4417pmp/main/trace.h"
#include "kernel/dev/report_fifo.h"
#include "kernel/dev/timebase.h"

namespace k4417pmp {
namespace {

constexpr uint32_t kShortSize = 88, kLongSize = 132;
constexpr uint32_t kRoundRate = 4;
constexpr uint32_t kWrites = 78, kFailedWrites = 79;
constexpr uint32_t kElapsed = 80;
/// The monitor's fields lie in the long record only, after its third marker.
constexpr uint32_t kMonitorPower = 92;
constexpr uint32_t kControllers = 96;         ///< 12 bytes a controller
constexpr uint64_t kHeaderEvery = 6'000'000;  ///< ticks
/// 16.16 seconds of ticks: (ticks / 24) x 65536 / 1000000, the division as x 1125899907 >> 50.
constexpr uint64_t kSecondsFactor = 1125899907;
constexpr uint32_t kSecondsShift = 50;

struct PowerReport {
  uint8_t* record = nullptr;
  uint32_t size = 0;
  uint8_t header[16] = {};
  uint64_t header_sent = 0;  ///< ticks; 0: never
  uint64_t last_record = 0;  ///< ticks
};
constinit PowerReport report;

// Drops a value that would not fit whole. This lets the monitor's setters be called with a short
// record: the power at byte 92 lies past its 88 bytes.
template <typename T>
void Put(uint32_t offset, T value) {
  if (report.record != nullptr && offset + sizeof value <= report.size)
    std::memcpy(report.record + offset, &value, sizeof value);
}

void PutField(uint32_t field, uint32_t value) {
  Put<uint16_t>(2 * field, static_cast<uint16_t>(value));
}

bool Write(std::span<const uint8_t> bytes) {
  mrl_report_fifo* fifo = ReportFifo();
  return fifo != nullptr && fifo->Write(std::as_bytes(bytes)) == MRL_ST_OK;
}

}  // namespace

MRL_status PowerReportCreate(uint32_t kind) {
  if (report.record != nullptr) return MRL_ST_ALREADY_SET;
  report.size = kind == 4 ? kLongSize : kShortSize;
  report.record = static_cast<uint8_t*>(std::calloc(1, report.size));
  // The record pointer stays null here, so a later call may try again.
  if (report.record == nullptr) return MRL_ST_NO_MEMORY;
  Put<uint16_t>(0, 0xCDD1);
  Put<uint16_t>(2, static_cast<uint16_t>(kind << 8 | 1));
  Put<uint16_t>(44, 0xABD2);
  Put<uint16_t>(46, kind == 4 ? 3 : 2);
  if (kind == 4) Put<uint16_t>(88, 0xE8D3);
  const uint32_t magic = 0x656F5AFE;
  std::memcpy(report.header, &magic, sizeof magic);
  report.header[15] = 0xF0;
  return MRL_ST_OK;
}

void PowerReportRoundRate(uint32_t rounds, uint64_t elapsed_us) {
  Put<uint16_t>(kRoundRate,
                elapsed_us == 0 ? 0 : static_cast<uint16_t>(uint64_t{rounds} * 1000 / elapsed_us));
}

void PowerReportValue(const pmu_channel& row, uint32_t value) {
  const uint32_t type = static_cast<uint32_t>(row.type);
  const uint32_t rail = row.identifier;
  switch (row.type) {
    case ChannelType::kMainSupply:
      return PutField(3, value);
    case ChannelType::kAuxiliaryA:
    case ChannelType::kAuxiliaryB:
    case ChannelType::kAuxiliaryC:
    case ChannelType::kAuxiliaryD:
    case ChannelType::kBrick:
    case ChannelType::kMisc:
      return PutField(type + 7, value);
    case ChannelType::kPower:
    case ChannelType::kPowerAuxiliary:
    case ChannelType::kCurrent:
      return PutField(rail <= 4 ? 13 + 2 * rail : 15 + 2 * rail, value);
    case ChannelType::kVoltage:
      // Fields 22 and 23 are the marker and the word at bytes 44 to 47, so the numbering jumps by
      // two there: rail 3's voltage goes to field 20, rail 4's to 24. Rail 11's voltage takes
      // field 38, the last before the counters at byte 78.
      return PutField(rail <= 3 ? 14 + 2 * rail : 16 + 2 * rail, value);
    default:
      return;
  }
}

void PowerReportMonitor(uint32_t power) { Put<uint32_t>(kMonitorPower, power); }

void PowerReportController(uint32_t index, uint32_t filtered, uint32_t error, uint32_t output) {
  const uint32_t at = kControllers + 12 * index;
  Put<uint32_t>(at, filtered);
  Put<uint32_t>(at + 4, error);
  Put<uint32_t>(at + 8, output);
}

void PowerReportSend() {
  if (report.record == nullptr) return;
  const uint64_t now = _mrl_timebase_now().count();
  if (report.header_sent == 0 || now - report.header_sent >= kHeaderEvery) {
    static_cast<void>(Write(report.header));
    report.header_sent = now;
  }
  const uint64_t since = report.last_record != 0 ? now - report.last_record : 0;
  report.last_record = now;
  // The product needs 128 bits: for one second, 1000000 x 65536 x 1125899907 is about 7.4e19, more
  // than 64 bits hold. Shifted by 50 it gives 65536, which is 1.0.
  const auto seconds = static_cast<uint32_t>(
      (static_cast<unsigned __int128>(since / base::kTicksPerMicro * 65536) * kSecondsFactor) >>
      kSecondsShift);
  Put<uint32_t>(kElapsed, seconds);
  const bool written = Write({report.record, report.size});
  // Counted after the write, so a record carries the totals from before its own; each is one byte
  // and returns to 0 after 255.
  ++report.record[written ? kWrites : kFailedWrites];
}

}  // namespace k4417pmp
