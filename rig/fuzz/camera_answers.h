// The host's answers to the camera's records on "IO_T2H", bent as a faulty host bends them: the
// status, a memory-cache grant's size or its count of data streams, the answer's address, an
// answer late, and now and then one so late that the image's wait for it (500,000 ticks) runs
// out first. Each bend is armed for the next answer and then a record is provoked: a remote
// procedure (CISP_CMD_SET_ISP_RPC_CHECK_CMD), a power-control write, or whatever comes next.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "rig/fuzz/command_sender.h"
#include "rig/fuzz/mutator.h"
#include "rig/hosts/camera/camera_board.h"

namespace rig {

class CameraAnswers {
 public:
  /// Serves "IO_T2H" in place of the back channel's host, through it.
  explicit CameraAnswers(CameraBoard& camera);

  void Bend(Mutator& m, CommandSender& sender);
  /// How long answers are still held back.
  Duration held() const;

 private:
  enum class Kind { kStatus, kGranted, kDataStreams, kAddress, kLate, kLost };
  struct Armed {
    Kind kind;
    uint64_t value;
  };

  std::optional<Slot> Serve(const Slot& request);
  void Spoil(const Armed& armed, Slot& answer);

  CameraBoard& camera_;
  std::deque<Armed> armed_;
  /// The request being served, and the bend that it took.
  std::optional<Slot> serving_;
  std::optional<Armed> taken_;
  Time held_until_{};
};

}  // namespace rig
