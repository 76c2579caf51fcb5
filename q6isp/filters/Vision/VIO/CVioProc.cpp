// The VIO filter's base: its layout and the setters that post to its task.
#include "q6isp/filters/Vision/VIO/CVioProc.h"

#include "q6isp/wire/vio.h"

// Turns each setter into a command record on the caller's stack and passes it to the filter's task
// through Call. The task writes `result` into that same record, so the record must outlive the
// command; this holds because Call waits. A failed Call gives −1, otherwise the task's result is
// returned.
CVioProc::CVioProc(const char* name, CObject* parent, int priority, unsigned int value,
                   size_t channels, size_t inputPins, size_t outputPins, size_t poolPins)
    : CMultiFilter(name, parent, priority, channels, channels, 1, 1, inputPins, outputPins,
                   poolPins),
      value_(value) {}

int CVioProc::SetConfig(unsigned long channel, unsigned int type, const void* data,
                        unsigned int length) {
  sVioCmdSetConfig command{
      .channel = channel, .type = type, .size = length, .data = data, .result = 0};
  if (Call(kVioCmdSetConfig, command) != 0) return -1;
  return command.result;
}

int CVioProc::SetParameters(unsigned long channel,
                            const q6isp::wire::sCIspCmdChVioRunTimeParam* parameters) {
  // The two fields are copied here, so the task never touches the caller's record, which must not
  // be null.
  sVioCmdSetParameters command{.channel = static_cast<uint32_t>(channel),
                               .frameRate = parameters->frameRate,
                               .thresh = parameters->thresh,
                               .result = 0};
  if (Call(kVioCmdSetParameters, command) != 0) return -1;
  return command.result;
}

int CVioProc::PropertyWrite(unsigned long channel, unsigned int id, unsigned int value) {
  sVioCmdPropertyWrite command{
      .channel = channel, .flag = 1, .property = id, .value = value, .result = 0};
  if (Call(kVioCmdPropertyWrite, command) != 0) return -1;
  return command.result;
}
