#include "q6isp/filters/Algorithm/3A/tests/command_stand_in.h"

#include "vrn/core/CLogger.h"

namespace test3a {

namespace {

constexpr uint32_t kNoHandler = 0xFFFF'FFFF;

}  // namespace

void CommandStandIn::Run(const SetterRequest& request, SetterAnswer& answer) {
  answer.count = 0;
  answer.result = kNoHandler;
  CLogger::Log("3ATest: no setter %u of filter %u\n", static_cast<unsigned>(request.code),
               static_cast<unsigned>(request.filter));
}

}  // namespace test3a
