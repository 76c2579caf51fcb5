/*
 * Holds one static record for each of four sensors, found by name, in which stamps mark events and
 * `Count` tallies the samples that follow them.
 */
#include "zizov/SPU/sensor/SensorStatistics.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr SensorStatistics Record(const char* sensor) {
  return {
      .sensor = sensor,
      .entries = {{{"start"}, {"stop"}, {"ep-start"}, {"ep-stop"}, {"gap"}, {"gap-end"}, {"now"}}},
      .registers = {}};
}

constinit SensorStatistics records[] = {Record("accel"), Record("gyro"), Record("compass"),
                                        Record("pressure")};

}  // namespace

void SensorStatistics::Stamp(size_t entry, base::Micros time) {
  Entry& stamped = entries[entry];
  stamped.stamp = time.count();
  // Only the count since the stamp restarts; `total` runs on. Three samples, a new stamp and two
  // more samples print as 2/5.
  stamped.samples = 0;
}

void SensorStatistics::Count(base::Micros time) {
  for (Entry& entry : entries) {
    // An entry that was never stamped stays at zero, so its event has no samples counted against
    // it.
    if (entry.stamp == 0) continue;
    ++entry.samples;
    ++entry.total;
    entry.last_sample = time.count();
  }
}

void SensorStatistics::Print(size_t first, size_t last, spu::Reply& stream) const {
  for (size_t index = first; index <= last && index < entries.size(); ++index) {
    const Entry& entry = entries[index];
    std::array<char, 96> line;
    const int length =
        std::snprintf(line.data(), line.size(), "%-6s: ts=%llu samples=%u/%u last=%llu\n",
                      entry.name, static_cast<unsigned long long>(entry.stamp), entry.samples,
                      entry.total, static_cast<unsigned long long>(entry.last_sample));
    if (length <= 0) continue;
    // `snprintf` returns the length the whole line would need, so it is cut to what the array
    // holds without its terminator, and to the space left in the reply.
    const size_t room = stream.capacity() - stream.length();
    (void)stream.AppendBytes(std::as_bytes(std::span(line).first(
        std::min(static_cast<size_t>(length), std::min(room, line.size() - 1)))));
  }
}

SensorStatistics* SPU_sensor_statistics(const char* sensor) {
  for (SensorStatistics& record : records) {
    if (std::strcmp(record.sensor, sensor) == 0) return &record;
  }
  return nullptr;
}
