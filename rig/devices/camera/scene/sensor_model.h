// The image sensor as the 3A test image's capture stand-in drives it: per channel the exposure
// record in effect, and the records posted for it. A record posted from the statistics of frame
// f takes effect whole (as the capture line lines its register groups up) at frame f + 3 when its
// status has bit 1 (the integration changes), else at f + 2. Bracket entries take effect on
// consecutive frames from f + 3, after which the record in effect before them returns.
//
// Each frame the model reports what the capture line writes into the frame's exposure record:
// the record in effect with its result id (the request counter the capture line gives what it
// applies: the result's own id, + i for bracket entry i) and its last-of-sequence flag; the flags
// of the records queued since the frame before, which the capture line ORs into the frame that
// is current when it queues them; and the incoming counter, the frame from which the last record
// queued takes effect.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace rig::camera::scene {

/// One sensor's timing: clock, line and frame length. Fixed frame rate.
struct SensorTiming {
  double clockHz = 0;
  uint32_t lineTicks = 0;
  uint32_t frameLines = 0;

  double LineSeconds() const { return lineTicks / clockHz; }
  double FrameSeconds() const { return double(lineTicks) * frameLines / clockHz; }
};

/// Integration ticks and 8.8 gains.
struct Exposure {
  uint32_t integration = 0;
  uint16_t analogGain = 256;
  uint16_t digitalGain = 256;
  uint32_t frameLength = 0;

  /// Ticks at unity gain.
  double Eit() const { return double(integration) * analogGain / 256 * digitalGain / 256; }
  friend bool operator==(const Exposure&, const Exposure&) = default;
};

/// A record as the exposure filter posted it.
struct PostedRecord {
  Exposure exposure;
  uint32_t status = 0;
  uint32_t resultId = 0;
  uint32_t requestCounter = 0;
  uint8_t lastOfSequence = 0;  ///< The last entry of a bracket.
};

/// What the sensor reports of a frame.
struct FrameReport {
  uint32_t frame = 0;
  PostedRecord inEffect;
  /// The flags of the records posted since the frame before this one, 0 for none.
  uint32_t requested = 0;
  uint32_t incomingCounter = 0;
  double exposureUs = 0;
  double integrationSeconds = 0;
};

class SensorModel {
 public:
  /// Status bit 1: the integration changes, so the record needs one frame more.
  static constexpr uint32_t kIntegrationChanges = 1u << 1;

  SensorModel(SensorTiming timing, Exposure start);

  const SensorTiming& timing() const { return timing_; }

  /// The record posted from the statistics of frame `from`.
  void Post(uint32_t from, const PostedRecord& record);
  /// Bracket entries posted from the statistics of frame `from`. The record that returns after
  /// them keeps the last entry's id and counter: it is the last one the capture line applied.
  void PostBracket(uint32_t from, std::span<const PostedRecord> entries);

  /// The report of frame `frame` (frames go up one at a time) and the records it made in effect.
  FrameReport Next();
  /// The frame that Next() will report.
  uint32_t frame() const { return frame_; }

 private:
  struct Pending {
    uint32_t effective;
    PostedRecord record;
    bool restores;  ///< After a bracket: the record in effect before it returns.
  };

  SensorTiming timing_;
  PostedRecord current_;
  std::deque<Pending> pending_;
  uint32_t frame_ = 0;
  uint32_t incoming_ = 0;
  uint32_t requested_ = 0;
};

}  // namespace rig::camera::scene
