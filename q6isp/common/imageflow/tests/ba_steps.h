// How the board configuration's steps take their arguments and answer, for the image and its
// scenarios alike.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace graph_test::board_steps {

/// "basessn" (word, rate of channel 0, rate of channel 1): a session record's fields.
namespace session_word {
inline constexpr base::Field kCount{.shift = 0, .width = 16};
inline constexpr base::Field kMask{.shift = 16, .width = 16};
/// Bit n: channel n's preferred-master flag.
inline constexpr base::Field kPreferred{.shift = 32, .width = 6};
}  // namespace session_word

/// "baassign" (channel): where the channel's statistics and front end go.
namespace assignment_word {
inline constexpr base::Field kUnit{.shift = 0, .width = 8};
inline constexpr base::Field kMode{.shift = 8, .width = 8};  ///< The unit's.
inline constexpr base::Field kFep{.shift = 16, .width = 16};
inline constexpr base::Bit kStatic{32};
inline constexpr base::Field kSessionCount{.shift = 40, .width = 8};
}  // namespace assignment_word

/// "bamsbe" (planes, width | height << 16): the back end's set-up record that the step builds.
inline constexpr uint32_t kMsBEMainAddress = 0x8123'4567;
inline constexpr uint32_t kMsBEMainSize = 0x40'0000;
inline constexpr uint64_t kMsBEPlaneAddresses[4] = {0x1'9000'0040, 0x9100'0080, 0x9200'00C0,
                                                    0x9300'0100};
inline constexpr uint32_t kMsBEPlaneSizes[4] = {0x10'0000, 0x8'0000, 0x4'0000, 0x2'0000};

/// "batimers": how many of five takes gave a timer, and whether giving back a foreign one and
/// then all of them lends four again.
namespace timer_word {
inline constexpr base::Field kTaken{.shift = 0, .width = 8};
inline constexpr base::Field kAfterForeign{.shift = 8, .width = 8};
inline constexpr base::Field kAfterReturn{.shift = 16, .width = 8};
}  // namespace timer_word

/// "bartdma" (channel, width | height << 32, word): the real-time DMA and its rate in f32 bits.
namespace rate_word {
inline constexpr base::Field kRate{.shift = 0, .width = 32};
inline constexpr base::Field kDma{.shift = 32, .width = 8};
}  // namespace rate_word

/// "bahperf" (channel, word, host configuration word): which form of the high-performance
/// blocks' set-up runs and with what; it answers the tunable mode then loaded.
namespace hperf_word {
inline constexpr base::Field kStreaming{.shift = 0, .width = 8};
inline constexpr base::Bit kOverride{8};
/// 0 the streaming-mode form, 1 its dual form, 2 the pipe-flag form.
inline constexpr base::Field kForm{.shift = 9, .width = 2};
inline constexpr base::Bit kPipe0{11};
inline constexpr base::Bit kPipe1{12};
}  // namespace hperf_word

}  // namespace graph_test::board_steps
