// Each focus-filter header stands on its own.
#include "q6isp/filters/Algorithm/AF/CAFBase.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/Algorithm/AF/CAMSAFWrapper.h"
#include "q6isp/filters/Algorithm/AF/af_properties.h"
#include "q6isp/wire/af_commands.h"

// The reply sizes that callers check host records against agree with the records.
static_assert(sizeof(q6isp::wire::sCIspAFScoreHistory) == kAFScoreHistoryBytes);
static_assert(sizeof(q6isp::wire::sCIspCmdVelmoChAFScanHistoryGet) == kAFScanHistoryReplyBytes);
static_assert(sizeof(q6isp::wire::sCIspCmdVelmoChAFMatrixModeDebugGet) ==
              kAFMatrixModeDebugReplyBytes);
