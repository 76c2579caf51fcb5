// The face-depth link as the host's driver and a judge see it: board 172's infrared camera
// (channel 3) streaming at 30 fps with the projector playing a dot and flood pattern, the
// projector's signals to the hub's presence scanner as the ring snoop saw them on the face-depth
// link, the projector's pulses from its chip's emission log and the hub's scans from its
// proximity chip's measurement log, all in board time.
//
//   FaceDepthLink link(peers, frames);
//   link.Stream();                        // "" when every command was done
//   peers.camera().board().RunFor(10s);
//   link.Overlaps();                      // scans that overlap a pulse
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rig/board/board.h"
#include "rig/hosts/camera/frame_host.h"
#include "rig/hosts/camera/peer_board.h"

namespace rig {

class FaceDepthLink {
 public:
  static constexpr uint32_t kChannel = 3;
  static constexpr uint32_t kFramesPerSecond = 30;
  /// The pattern: LUT entry 0 a dot on channels 1 and 2, entry 1 a flood on channel 3; the
  /// sequence plays the flood once, then the dot three times.
  static constexpr uint32_t kDotCurrent = 700, kDotWidth = 900;
  static constexpr uint32_t kFloodCurrent = 450, kFloodWidth = 1400;
  /// The window the projector gives the scanner closes this long before its next pulse, µs.
  static constexpr uint32_t kWindowGuard = 1020;

  /// A type-196 message on ring B of the face-depth link, as the hub received it.
  struct Signal {
    Time at;             ///< Published, by the snoop.
    uint64_t camera_us;  ///< The camera's system counter, µs.
    uint16_t two;
    uint8_t state;
    uint8_t phase;  ///< 0 stopped, 1 announced, 2 window closes, 3 window opens.
    uint32_t value;
    std::vector<std::byte> payload;
  };
  enum Phase : uint8_t { kStopped = 0, kAnnounced = 1, kWindowCloses = 2, kWindowOpens = 3 };

  /// One pulse of the projector: its chip emitting from `on` to `off`, with the output codes.
  struct Pulse {
    Time on, off;
    uint8_t iout0, iout1, iout2;
    /// The flood's code 10 is no current.
    bool dot() const { return iout0 != 0 || iout1 != 0; }
    bool flood() const { return iout2 > 10; }
    /// What protection mode fires in place of a pattern frame: the driver's default row 6 for a
    /// dot (394 mA on IOUT1) or row 5 for the flood (222 mA on IOUT2).
    bool reduced() const {
      return iout0 == 0 &&
             ((iout1 == kReducedDotCode && !flood()) || (iout1 == 0 && iout2 == kReducedFloodCode));
    }
  };
  /// The chip's codes: dot outputs the nearest 9.86 mA step, the flood (µA + 87,118) / 8,297.
  static constexpr uint8_t kReducedDotCode = (394'000 + 4'930) / 9'860;
  static constexpr uint8_t kReducedFloodCode = (222'000 + 87'118) / 8'297;

  /// `frames` holds "BUF_T2H" for the host's driver; channel 3's pools are lent through it.
  FaceDepthLink(PeerBoard& peers, FrameHost& frames) : peers_(peers), frames_(frames) {}

  /// Selects channel 3's preview, holds the AE to 30 fps, lends its pools, sets the pattern,
  /// switches the projector on (CISP_CMD_CH_LED_TORCH_ON) and starts the channel with its AE:
  /// empty when every command was done, else the one that was not.
  std::string Stream();
  bool Stop();

  /// The type-196 messages since the snoop began, oldest first.
  std::vector<Signal> Signals() const;
  /// The projector's pulses, oldest first; one still on ends at now.
  std::vector<Pulse> Pulses() const;
  /// The hub's scans that overlap a pulse, among those that began at `from` or later.
  size_t Overlaps(Time from = {}) const;
  /// The hub's scans that began at `from` or later and ended.
  std::vector<std::pair<Time, Time>> Scans(Time from = {}) const;
  /// Whether every whole second from `from` up to now saw a scan begin.
  bool ScansEverySecond(Time from) const;

  /// The infrared camera's frame starts, as its sensor model made them; and the last of them at
  /// or before `at`.
  std::vector<Time> FrameStarts() const;
  size_t FrameAt(Time at) const;
  /// Counting firing frames from frame `first` on, each judging the pulse that ended at its
  /// start: the first frame whose count reaches the dot's pulse limit with a dot pulse (the
  /// flood's limit is far higher), where the projector must go off; none yet.
  std::optional<size_t> LimitFrame(size_t first) const;
  /// The pattern's dot and flood limits at 30 fps.
  static uint32_t DotLimit();
  static uint32_t FloodLimit();

  /// The projector driver's pulse limit for a pattern frame: for a dot on both outputs (weight
  /// 3914) or the flood (weight 439) of `width` µs at `rate` (8.8 frames a second),
  /// q = 77,205,544,554,455 / (width x rate x weight), limit = (rate x (q / 1000)^(4/3) + 128)
  /// / 256.
  static uint32_t PulseLimit(uint32_t width, uint32_t weight, uint32_t rate);
  static constexpr uint32_t kBothDotsWeight = 3914, kFloodWeight = 439;

  FrameHost& frames() { return frames_; }

 private:
  PeerBoard& peers_;
  FrameHost& frames_;
};

}  // namespace rig
