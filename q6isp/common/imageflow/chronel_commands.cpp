// The frame-history filter's channel-command setters: each fills the command's argument area and
// posts it to the filter's task.
#include "q6isp/common/imageflow/chronel_commands.h"

#include "q6isp/common/imageflow/flow_line.h"

namespace {

sChronelCmdHead HeadFor(unsigned long ch) {
  return {.channel = ch, .flag = 0, .pad9 = {}, .result = 0};
}

}  // namespace

int CChronel::DepthSet(unsigned long ch, uint16_t depth, uint16_t scheme) {
  sChronelCmdDepthSet command{.head = HeadFor(ch), .depth = depth, .scheme = scheme};
  return Call(static_cast<int>(eChronelCmd::DepthSet), command);
}

int CChronel::MSControlEnable(unsigned int mask) {
  sChronelCmdMSControlEnable command{.mask = mask};
  return Call(static_cast<int>(eChronelCmd::MSControlEnable), command);
}

int CChronel::SuspendQueue(unsigned long ch, uint16_t suspend) {
  sChronelCmdSuspendQueue command{.head = HeadFor(ch), .suspend = suspend};
  return Call(static_cast<int>(eChronelCmd::SuspendQueue), command);
}

int CChronel::PTSRangeGet(unsigned long ch, unsigned long long* oldest,
                          unsigned long long* newest) {
  sChronelCmdPTSRangeGet command{.head = HeadFor(ch), .oldest = 0, .newest = 0};
  const int result = Call(static_cast<int>(eChronelCmd::PTSRangeGet), command);
  if (result == 0) {
    *oldest = command.oldest;
    *newest = command.newest;
  }
  return result;
}

int CChronel::BracketingTuningSet(unsigned long ch, const sCIspBracketingTuningInfo* tuning) {
  sChronelCmdBracketingTuningSet command{.head = HeadFor(ch), .tuning = tuning};
  return Call(static_cast<int>(eChronelCmd::BracketingTuningSet), command);
}

int CChronel::EnqueueFrameEnable(unsigned long ch, bool enable, bool second) {
  sChronelCmdEnqueueFrameEnable command{.head = HeadFor(ch),
                                        .enable = enable ? uint8_t{1} : uint8_t{0},
                                        .second = second ? uint8_t{1} : uint8_t{0}};
  return Call(static_cast<int>(eChronelCmd::EnqueueFrameEnable), command);
}
