// What the flow controller and the codec controllers hand each other about one job: the dequeued
// command with its place in the stages, the statistics that end a stage, and the slice reports of
// a transcode pass.
#pragma once

#include <cstdint>

namespace cendro {

/// One dequeued command. Jobs in flight keep theirs in the flow controller's ring.
struct sCmdInformation {
  uint32_t codec;  ///< 0 H.264, 1 HEVC.
  uint32_t client_id;
  uint32_t command_id;
  /// Of the stage that last started the job: 0 or 1.
  uint32_t context_id;
  uint32_t pipe_context_id;
  uint32_t flush_pending;
  uint32_t flush_plane_number;
  /// The previous pipe job was the same client's, which permits the fast P set-up.
  uint32_t same_client;
  /// The queue turned this B frame into its run's closing P frame: one reference a pass.
  uint32_t closing_frame;
  /// For an ENCODE, the flow controller's copy.
  void* command;
  /// From the frame-type decision: the temporal id and the layer.
  uint16_t ordering_a;
  uint16_t ordering_b;
  uint32_t queue_index;
  /// The frame is the anchor P that closes a group.
  uint32_t last_p_in_gop;
};

/// Ends a stage of a frame, in a notification.
struct sCCendroGetStatsDoneInternal {
  uint32_t frame_number;
  uint32_t frame_done;  ///< Only its low byte counts; 0 runs the stage on the frame again.
  uint32_t status;      ///< Of the ENCODE completion.
  /// Only its low byte counts; 1 in a pipe report ends the LRME of the same frame.
  uint32_t lrme_mode;
  uint32_t slice_number;

  bool done() const { return static_cast<uint8_t>(frame_done) != 0; }
  bool ends_lrme() const { return static_cast<uint8_t>(lrme_mode) == kLrmeInPipe; }
  static constexpr uint32_t kLrmeInPipe = 1;
};
static_assert(sizeof(sCCendroGetStatsDoneInternal) == 20);

/// What a transcode pass reported, for `TranscodeDone`.
struct sCCendroTranscodeDoneInternal {
  uint32_t codec;
  uint32_t position_count;
  const uint32_t* positions;
  uint32_t size_count;
  const uint32_t* sizes;
};

/// The end of a transcode as the controller's task takes it: the report without its codec.
struct CENDROControllerTranscodeDoneCmd {
  uint32_t position_count;
  const uint32_t* positions;
  uint32_t size_count;
  const uint32_t* sizes;

  static CENDROControllerTranscodeDoneCmd Of(const sCCendroTranscodeDoneInternal& report) {
    return {.position_count = report.position_count,
            .positions = report.positions,
            .size_count = report.size_count,
            .sizes = report.sizes};
  }
};

/// Notification types that a codec controller sends to the flow controller.
enum NotificationId : uint32_t {
  NOTIFICATION_GET_PIPE_STATS_DONE = 0,
  NOTIFICATION_GET_TRANSCODE_STATS_DONE = 1,
  NOTIFICATION_GET_LRME_STATS_DONE = 2,
};

}  // namespace cendro
