// The ISP command interface as the 3A filters see it, in the 3A test image: a SETTER names a
// filter, a command code and the host's arguments, and the stand-in calls that filter's public
// setter or getter with them, as the channel-command routing will. Also the trigger data message
// that runs a filter's queued commands, and property writes.
#pragma once

#include "q6isp/filters/Algorithm/3A/tests/wire.h"

namespace test3a {

class CommandStandIn {
 public:
  void Run(const SetterRequest& request, SetterAnswer& answer);
};

}  // namespace test3a
