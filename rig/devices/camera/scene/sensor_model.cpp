/*
 * Queues exposure records by the frame in which they take effect and steps through the frames one
 * at a time. Post and PostBracket drop what is queued at or past their own first frame before they
 * append, so the queue stays in ascending frame order; Next relies on that when it looks only at
 * the front. Flags gathered between two Next calls go into one report and are then cleared.
 */
#include "rig/devices/camera/scene/sensor_model.h"

#include <algorithm>

namespace rig::camera::scene {

SensorModel::SensorModel(SensorTiming timing, Exposure start) : timing_(timing) {
  if (start.frameLength == 0) start.frameLength = timing.frameLines;
  current_.exposure = start;
}

void SensorModel::Post(uint32_t from, const PostedRecord& record) {
  const uint32_t effective = from + ((record.status & kIntegrationChanges) ? 3 : 2);
  // A later record replaces whatever would have taken effect at or after its own frame.
  std::erase_if(pending_, [&](const Pending& p) { return p.effective >= effective; });
  pending_.push_back({effective, record, false});
  incoming_ = effective;
  requested_ |= record.status;
}

void SensorModel::PostBracket(uint32_t from, std::span<const PostedRecord> entries) {
  if (entries.empty()) return;
  const uint32_t first = from + 3;
  std::erase_if(pending_, [&](const Pending& p) { return p.effective >= first; });
  // The record in effect when the bracket starts comes back after it.
  PostedRecord before = current_;
  // With the queue ascending, the last record left is the one that would hold just before `first`.
  for (const Pending& p : pending_) before = p.record;
  for (size_t i = 0; i < entries.size(); ++i) {
    pending_.push_back({first + static_cast<uint32_t>(i), entries[i], false});
    requested_ |= entries[i].status;
  }
  before.resultId = entries.back().resultId;
  before.requestCounter = entries.back().requestCounter;
  before.lastOfSequence = 0;
  pending_.push_back({first + static_cast<uint32_t>(entries.size()), before, true});
  // The last entry's frame, not the returning record's: three entries posted from frame 10 take
  // 13, 14 and 15, so this is 15 and the return waits at 16.
  incoming_ = first + static_cast<uint32_t>(entries.size()) - 1;
}

FrameReport SensorModel::Next() {
  while (!pending_.empty() && pending_.front().effective <= frame_) {
    current_ = pending_.front().record;
    pending_.pop_front();
  }
  FrameReport report;
  report.frame = frame_;
  report.inEffect = current_;
  if (report.inEffect.exposure.frameLength == 0) {
    report.inEffect.exposure.frameLength = timing_.frameLines;
  }
  report.requested = requested_;
  requested_ = 0;
  report.incomingCounter = incoming_;
  report.integrationSeconds = current_.exposure.integration / timing_.clockHz;
  report.exposureUs = report.integrationSeconds * 1e6;
  ++frame_;
  return report;
}

}  // namespace rig::camera::scene
