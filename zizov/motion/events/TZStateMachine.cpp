#include "zizov/motion/events/TZStateMachine.h"

#include "zizov/motion/events/TZLog.h"

namespace tz {

int TZStateMachine::post(uint8_t event, const void* argument) {
  for (const Row& row : rows_) {
    if (row.from != state_ || row.event != event || !row.guard(*this, argument)) continue;
    if (id_ < kLoggedIds && row.to != state_) {
      TZ_LOG(1, "[FSM] %u,event,%u,transition,from,%u,to,%u", unsigned{id_}, unsigned{event},
             unsigned{state_}, unsigned{row.to});
    }
    state_ = row.to;
    return row.action != nullptr ? row.action(*this, argument) : 0;
  }
  return 0;
}

}  // namespace tz
