// The graph's and the controller's calls that post one capture command and read its answer, for
// either capture line's filter: each fills the argument area as the command's row places its
// arguments, posts it through the filter's Command slot, and copies the answered fields back.
#pragma once

#include <cstdint>

#include "q6isp/common/imageflow/capture_line.h"

namespace q6isp::capture {

int HwInfoGetPost(CICBase& ic, unsigned long channel, sCICHwInfo* info, bool flag);
int SensorInfoGetPost(CICBase& ic, unsigned long channel, sCICSensorInfo* info);
int ConfigurationGetPost(CICBase& ic, unsigned long channel, unsigned int configuration,
                         sCICConfigurationGet* record, eContextSwitchConfiguration context);
int ConfigurationCurrentGetPost(CICBase& ic, unsigned long channel, unsigned int* index);
int StreamingModeSetPost(CICBase& ic, unsigned long channel, uint32_t mode, bool flag);
/// The argument area that StreamingModeSetPost posts, for a filter that posts it itself.
sCICCommandArea StreamingModeSetArea(unsigned long channel, uint32_t mode, bool flag);
/// Records trace event 361, then posts code 8.
int StreamingStartPost(CICBase& ic, unsigned long channel);
int RegisterBankOpModeSetPost(CICBase& ic, unsigned long channel, eBankOpMode mode);
/// The 48 bytes of the answer go back whatever the post answered.
int PDAFInfoGetPost(CICBase& ic, unsigned long channel, int index, PDAF::Sensor* sensor);
int PropertyWritePost(CICBase& ic, unsigned long channel, unsigned int property,
                      unsigned int value);
int PropertyReadPost(CICBase& ic, unsigned long channel, unsigned int property,
                     unsigned int* value);

}  // namespace q6isp::capture
