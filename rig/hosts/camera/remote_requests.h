// The host's executors of the camera's remote requests on the back channel: the pixel engine's
// updates (sub-commands 14, 15 and 17, with one, two or four input planes and then the working
// record) and the blur metric (18: its working record and three pyramid levels). The real host's
// executors lie outside the system; these stand in for them so that a scenario sees the transport
// and the reading of results:
//  - each sub-command is answered with a status of 0 to 6, after a delay, as the scenario sets;
//  - a pixel-engine update answered with 0 gets the output that a local run of the same update
//    wrote, recorded by the scenario before (the same update: the same record head, geometry and
//    parameters, whichever implementation it asks for);
//  - a blur-metric request answered with 0 runs the reference that the scenario supplies on the
//    record and the levels; without one the record stays as the firmware prepared it, which the
//    filter takes for no result.
// A request whose buffers are not those of its sub-command fails the run, as does an update
// answered with 0 whose local run was not recorded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "rig/board/board.h"

namespace rig::camera {

class RemoteRequests {
 public:
  /// One buffer of a request, as the host sees it in its memory.
  struct Buffer {
    std::span<std::byte> bytes;
    uint32_t direction;  ///< The request's flag: 1 an input, 0 the working record.
  };
  /// Measures the levels into the record's result and output, as the firmware's metric would.
  using BlurMetricReference =
      std::function<void(std::span<std::byte> context, std::span<const Buffer> levels)>;
  struct Served {
    uint32_t sub_command;
    uint32_t status;
  };

  static bool IsRemoteRequest(uint32_t sub_command);

  /// Requests of `sub_command` from now on answer `status`, `delay` after they arrived.
  void Answer(uint32_t sub_command, uint32_t status, Duration delay = {});
  Duration DelayOf(uint32_t sub_command) const;
  void BlurMetricReferenceSet(BlurMetricReference reference) {
    blur_metric_ = std::move(reference);
  }
  /// Keeps the output of a working record that a local run has finished, for the remote answer of
  /// the same update.
  void RecordLocalUpdate(std::span<const std::byte> context);

  /// Fails the run unless the buffers are those of the sub-command.
  static void Judge(uint32_t sub_command, std::span<const Buffer> buffers);
  /// Runs the request when its answer is 0, and answers its status.
  uint32_t Run(uint32_t sub_command, std::span<const Buffer> buffers);

  const std::vector<Served>& served() const { return served_; }

 private:
  struct Setting {
    uint32_t status = 0;
    Duration delay{};
  };
  using Key = std::vector<std::byte>;

  static Key KeyOf(std::span<const std::byte> context);
  void ReplayUpdate(uint32_t sub_command, std::span<std::byte> context);

  std::map<uint32_t, Setting> settings_;
  BlurMetricReference blur_metric_;
  std::map<Key, std::vector<std::byte>> outputs_;
  std::vector<Served> served_;
};

}  // namespace rig::camera
