// The algorithm library's version text, from the board's data.
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"
#include "q6isp/wire/board174_synthetic_data.h"

const char* AcCommitHash() { return q6isp::board174::aicam_nodes::kAcCommitHash; }
