// The LPDP receiver of the Q8 ISP, as its driver and the board's model see it: two PHY receivers
// (RX0 for lanes 0-5, RX1 for lanes 6-11), the lane crossbar, five link controllers and five
// back-end stream blocks. Addresses are absolute; the driver reaches them from its base.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace q6isp::wire::lpdp {

inline constexpr uint64_t kBase = 0x2'2BC1'0000;
/// The receiver's register space ends here: after the last word (0x69C) of lane 11's PHY block.
inline constexpr uint64_t kEnd = 0x2'2BD5'FEA0;
inline constexpr unsigned kLanes = 12;
inline constexpr unsigned kLanesPerReceiver = 6;
inline constexpr unsigned kLinks = 5;
inline constexpr unsigned kStreams = 5;
inline constexpr unsigned kReceivers = 2;

inline constexpr uint64_t kInterruptEnable = 0x2'2BC1'0010;

/// The crossbar.
inline constexpr uint64_t LinkLanes(unsigned link) { return 0x2'2BD5'0000 + 4 * link; }
inline constexpr uint64_t kStreamLinkMap = 0x2'2BD5'0020;
inline constexpr uint64_t kAuxLinkMapLow = 0x2'2BD5'0024;
inline constexpr uint64_t kAuxLinkMapHigh = 0x2'2BD5'0028;
inline constexpr uint64_t kLaneLinkMapLow = 0x2'2BD5'002C;
inline constexpr uint64_t kLaneLinkMapHigh = 0x2'2BD5'0030;

/// Lane control C(l).
inline constexpr uint64_t LaneControl(unsigned lane) {
  if (lane < 5) return 0x2'2BD5'4000 + 4 * lane;
  if (lane == 5) return 0x2'2BD5'4060;
  if (lane < 8) return 0x2'2BD5'4090 + 12 * (lane - 6);
  return 0x2'2BD5'40C0 + 4 * (lane - 8);
}
/// The lane's status; bit 24 acknowledges control bit 0.
inline constexpr uint64_t LaneStatus(unsigned lane) {
  if (lane < 5) return LaneControl(lane) + 0x30;
  if (lane == 5) return 0x2'2BD5'4068;
  if (lane < 8) return 0x2'2BD5'4098 + 12 * (lane - 6);
  return 0x2'2BD5'40E0 + 4 * (lane - 8);
}
inline constexpr uint64_t LaneWord2(unsigned lane) {
  if (lane < 5) return LaneControl(lane) + 0x14;
  if (lane == 5) return 0x2'2BD5'4064;
  if (lane < 8) return 0x2'2BD5'4094 + 12 * (lane - 6);
  return 0x2'2BD5'40D0 + 4 * (lane - 8);
}
namespace lane_control {
inline constexpr base::Bit kEnable{0};
inline constexpr base::Bit kHold{6};
inline constexpr base::Bit kNoAux{17};
inline constexpr base::Bit kConfiguring{22};
}  // namespace lane_control
inline constexpr base::Bit kLaneAcknowledge{24};

/// The receivers' power control words.
inline constexpr uint64_t PowerControl(unsigned receiver) {
  return receiver == 0 ? 0x2'2BD5'4028 : 0x2'2BD5'40BC;
}
namespace power {
inline constexpr uint32_t kOff = 0x20'0000;
inline constexpr base::Bit kResetRelease{0};
inline constexpr base::Bit kUp{8};
inline constexpr base::Bit kResetStatus{21};
}  // namespace power
/// A receiver's set-up words.
inline constexpr uint64_t ReceiverSetup(unsigned receiver) {
  return receiver == 0 ? 0x2'2BD5'8008 : 0x2'2BD5'C008;
}
inline constexpr uint64_t ReceiverTrim(unsigned receiver) {
  return receiver == 0 ? 0x2'2BD5'8400 : 0x2'2BD5'C400;
}
inline constexpr uint64_t ReceiverBias(unsigned receiver) {
  return receiver == 0 ? 0x2'2BD5'840C : 0x2'2BD5'C40C;
}

/// The PHY block B(l) of a lane.
inline constexpr uint64_t LanePhy(unsigned lane) {
  return lane < kLanesPerReceiver ? 0x2'2BD5'9000 + 0x800 * lane
                                  : 0x2'2BD5'D000 + 0x800 * (lane - kLanesPerReceiver);
}
namespace lane_phy {
inline constexpr uint32_t kDivider = 0x004;
inline constexpr uint32_t kAux = 0x008;
inline constexpr uint32_t kAuxRoute = 0x00C;
inline constexpr uint32_t kErrorCounterControl = 0x040;
inline constexpr uint32_t kErrorCounter = 0x044;
inline constexpr uint32_t kErrorCounterRead = 0x048;
}  // namespace lane_phy

/// Link controller L(k).
inline constexpr uint64_t Link(unsigned link) { return 0x2'2BC2'0000 + 0x3'0000 * link; }
namespace link {
inline constexpr uint32_t kRate = 0x400;
inline constexpr uint32_t kControl = 0x408;
inline constexpr uint32_t kEnable = 0x428;
inline constexpr uint32_t kPortDefaults = 0x42C;
inline constexpr uint32_t kAlpm = 0x458;
inline constexpr uint32_t kActive = 0x9C0;
inline constexpr uint32_t kResetPulse = 0x1'0018;
inline constexpr uint32_t kDisabledLanes = 0x1'0024;
inline constexpr uint32_t kSetup = 0x1'0114;
inline constexpr uint32_t kSetup2 = 0x1'0118;
inline constexpr uint32_t kSetup3 = 0x1'011C;
inline constexpr uint32_t kStreamEnable = 0x1'0180;
}  // namespace link

/// Back-end stream block S(s).
inline constexpr uint64_t Stream(unsigned stream) { return 0x2'2BD1'0000 + 0x4000 * stream; }
namespace stream {
inline constexpr uint32_t kBackEnd = 0x080;
inline constexpr uint32_t kMainLink = 0x034;
inline constexpr uint32_t kPicture = 0x0D0;
}  // namespace stream

static_assert(LanePhy(kLanes - 1) + 0x6A0 == kEnd);

}  // namespace q6isp::wire::lpdp
