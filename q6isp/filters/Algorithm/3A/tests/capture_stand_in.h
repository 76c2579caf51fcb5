// The capture filter as the 3A filters see it, in the 3A test image. Per frame it copies the
// statistics block out of the memory that the host lent it (as the statistics DMA would have
// written it), builds the frame's `sMetaData` from the previous one and the sensor's report, and
// a host metadata record with its exposure, white-balance and tone-statistics sections, and posts
// the three to input port 0 of the channel's exposure and white-balance filters. It then takes
// what they posted on their outputs (four result buffers a channel) into the answer. The sensor
// itself is the scenario's: the stand-in applies nothing.
//
// The filters' tasks are more urgent than the caller's, so each filter has done with a frame by
// the time Post returns to the caller; nothing posted later belongs to the frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/filters/Algorithm/3A/tests/wire.h"

class CBuffer;
class CBufferPool;
class CMultiFilter;
class CObject;
class CPipe;

namespace q6isp {
struct sMetaData;
struct sAWBMetaData;
}  // namespace q6isp

namespace test3a {

/// The host record: header, then the exposure, white-balance and tone-statistics sections.
namespace host_record {
inline constexpr uint32_t kAE = 320;
inline constexpr uint32_t kAWB = kAE + kHostAESize;
inline constexpr uint32_t kCTM = kAWB + kHostAWBSize + 4;
inline constexpr uint32_t kSize = kCTM + kHostCTMSize;
}  // namespace host_record

/// What algorithm control does at the start of a slave camera's frame: the white-balance filter's
/// copy of the master's block into the slave's metadata; null until the filter is there.
using SlaveSetting = int (*)(q6isp::sMetaData* slave, const q6isp::sAWBMetaData* master);

class CaptureStandIn {
 public:
  static constexpr size_t kChannels = 6;
  static constexpr size_t kResultBuffers = 4;
  static constexpr size_t kStatisticsCapacity = 64 * 1024;

  explicit CaptureStandIn(CObject* parent);

  /// Wires channel `channel` of `filter`: a pipe into its port 0, a pipe out of each of its
  /// `outputs` output ports, and a pool of result buffers of `resultSize` bytes on each of its
  /// `pools` pool pins; then starts the channel.
  void Attach(Filter which, CMultiFilter& filter, uint32_t channel, size_t outputs, size_t pools,
              size_t resultSize);
  void SlaveSettingSet(SlaveSetting setting) { slaveSetting_ = setting; }
  /// The pipe into port 0 of a wired channel; null for one that is not.
  CPipe* InputOf(Filter which, uint32_t channel) const {
    return wiring_.at(static_cast<size_t>(which)).at(channel).input;
  }

  /// Posts one frame and fills `answer` with what the filters posted for it.
  void Frame(const FrameRequest& request, FrameAnswer& answer);

  uint32_t frames() const { return frames_; }

 private:
  struct Wiring {
    CMultiFilter* filter = nullptr;
    CPipe* input = nullptr;
    std::array<CPipe*, 2> outputs{};
  };

  /// The frame's metadata: the previous record of the channel, the sensor's report over it.
  CBuffer* BuildMetaData(const FrameRequest& request);
  CBuffer* BuildHostRecord();
  CBuffer* CopyStatistics(std::span<const std::byte> block);
  void Post(const Wiring& wiring, CBuffer* statistics, CBuffer* metadata, CBuffer* host);
  void Collect(Filter which, uint32_t channel, const Wiring& wiring, FrameAnswer& answer);
  void AnswerHostSections(CBuffer* host, FrameAnswer& answer) const;

  CObject* parent_;
  CBufferPool* statistics_;
  CBufferPool* metadata_;
  CBufferPool* hostRecords_;
  std::array<std::array<Wiring, kChannels>, 3> wiring_{};
  /// The last metadata record of each channel, which the next one starts from.
  std::array<q6isp::sMetaData*, kChannels> previous_{};
  /// The last white-balance result of each channel, for its slaves.
  std::array<q6isp::sAWBMetaData*, kChannels> lastWhiteBalance_{};
  SlaveSetting slaveSetting_ = nullptr;
  uint32_t frames_ = 0;
};

}  // namespace test3a
