// The queue word. The record's eleven queue fields are its LPDP links 0 to 10; a field is in use
// unless every bit is set, and the first two count twice when the record's link flag is set.
#include "q6isp/controller/target/Q8/queue_word.h"

#include <limits>

#include "q6isp/common/misc/channel_connectivity.h"
#include "vrn/core/CLogger.h"

namespace q8_queues {
namespace {

constexpr int kQueueFields = 11;

constexpr uint64_t Word(uint64_t count, uint64_t mask) { return count << kQueueCountShift | mask; }

}  // namespace

uint64_t QueueWord(const sChannelConnectivity& record) {
  if (record.lpdpLinks[kQueueFields - 1] == std::numeric_limits<int32_t>::max()) {
    return Word(2, 0x3);
  }
  int used = 0;
  for (int n = 0; n < kQueueFields; ++n) {
    if (record.lpdpLinks[n] == -1) continue;
    used += (n < 2 && record.linkFlag != 0) ? 2 : 1;
  }
  switch (used) {
    case 1:
      return Word(4, 0xF);
    case 2:
      return Word(8, 0xFF);
    case 3:
      return Word(11, 0x3FF);
    case 4:
      return Word(15, 0x3FFF);
    default:
      CLogger::Log("Not valid config, num of queues size %d\n", used);
      return 0;
  }
}

}  // namespace q8_queues
