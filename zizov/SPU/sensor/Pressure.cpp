/*
 * Routes property requests for a pressure sensor to the chip driver's hooks or the base class, and
 * turns samples into reports. While the service is locked, reads and writes of keys other than 53
 * are refused before a hook can run. Samples take a separate path: `emitSample` counts and stamps
 * them, and the controller picks the receiving clients by the header's timestamp.
 */
#include "zizov/SPU/sensor/Pressure.h"

#include "base/wire.h"
#include "zizov/SPU/sensor/SensorStatistics.h"
#include "zizov/SPU/service/spu.h"

namespace {

using spu::Status;

namespace key {
inline constexpr uint32_t kFilter = 4, kRawOutput = 10, kCalibration = 11, kOutputMode = 13,
                          kLockExempt = 53, kDriverFirst = 209, kDriverSecond = 210;
}

constexpr uint8_t kDescriptor[] = {0x06, 0x20, 0x00, 0x0A, 0x31, 0x00, 0xA1, 0x01, 0x15, 0x00,
                                   0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x0A, 0x81, 0x02, 0xC0};

/// Report 196's payload.
struct [[gnu::packed]] PressureSample {
  base::Le<uint16_t> sequence;
  base::Le<int32_t> pressure;     ///< 16.16 kPa.
  base::Le<int32_t> temperature;  ///< 16.16 °C.
};
static_assert(sizeof(PressureSample) == 10);

}  // namespace

void Pressure::systemReady(RunLoop& loop) {
  // The name must match a record in SensorStatistics.cpp, since the lookup yields null for any
  // other.
  setUpChannels(name(), SPU_sensor_statistics("pressure"));
  PellumSensor::systemReady(loop);
}

Status Pressure::getReportDescriptor(Reply& reply) {
  return reply.SetBytes(std::as_bytes(std::span(kDescriptor)));
}

Status Pressure::getProperty(uint32_t key, Reply& reply, Context context) {
  if (locked() && key != key::kLockExempt) return spu::kNotReady;
  return PellumSensor::getProperty(key, reply, context);
}

Status Pressure::setProperty(uint32_t key, Bytes data, Context context) {
  if (locked() && key != key::kLockExempt) return spu::kNotReady;
  // Loaded ahead of the switch but checked case by case: key 11 carries a record of its own form,
  // which must not be refused for lacking a word.
  const std::optional<uint32_t> word = base::Load<uint32_t>(data);
  switch (key) {
    case key::kFilter:
      if (!word) return SPU_FAIL(spu::kBadArgument);
      return setFilter(*word);
    case key::kRawOutput:
      if (!word) return SPU_FAIL(spu::kBadArgument);
      setOutputMode(*word != 0 ? kChipValues : kStoredTrims);
      return spu::kOk;
    case key::kCalibration:
      return setCalibration(data);
    case key::kOutputMode:
      // A failure in the base returns here, so the driver's hook runs only for a mode that was
      // accepted.
      SPU_TRY(PellumSensor::setProperty(key, data, context));
      outputModeChanged();
      return spu::kOk;
    case key::kDriverFirst:
    case key::kDriverSecond:
      if (!word) return SPU_FAIL(spu::kBadArgument);
      return setDriverValue(key, *word);
    default:
      return PellumSensor::setProperty(key, data, context);
  }
}

void Pressure::emitSample(base::Micros time, int32_t pressure, int32_t temperature) {
  if (SensorStatistics* record = statistics()) record->Count(time);
  // Advances for each sample, delivered or not, and wraps from 65535 to 0. A client served every
  // fourth sample sees 0, 4, 8.
  const uint16_t sequence = sequence_++;
  struct [[gnu::packed]] {
    SPUReportHeader header;
    PressureSample sample;
  } report{.header = SPU_report_header_init(kReportType, sizeof(PressureSample),
                                            spu::ReportClass::kData, sequence),
           .sample = {.sequence = sequence, .pressure = pressure, .temperature = temperature}};
  report.header.timestamp = time.count();
  controller().deliverReport(base::BytesOf(report), descriptor(), false,
                             spu::report_flag::kBatchable);
}
