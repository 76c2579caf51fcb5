// Bodies that answer success while their own files are written; each goes when its file lands.
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"

// The pipeline configuration.
int CDSControllerQ4::ProcWindowRegionSet(unsigned long, int) { return 0; }
int CDSControllerQ4::UpdateLTMParam(unsigned long, const q6isp::wire::sBTRect&) { return 0; }

// The geometry.
void CDSControllerQ4::Set1xZoomFactor(unsigned long) {}
int CDSControllerQ4::PropertyWrite(unsigned long, uint32_t, uint32_t) { return 0; }
int CDSControllerQ4::PropertyRead(unsigned long, uint32_t, uint32_t*) { return 0; }
int CDSControllerQ4::EnableMultiCamSession(bool, q6isp::wire::sCIspCmdMultiCamSessionCreate*) {
  return 0;
}
void CDSControllerQ4::ApplyFESAdjustment(unsigned long) {}
int CDSControllerQ4::ProcessMulitCamZoomCommand(q6isp::wire::sCIspCmdMultiCamZoom*, bool*) {
  return 0;
}
int CDSControllerQ4::ProcessMultiCamSessionStatusCommand(sCIspCmdMultiCamSessionStatus*) {
  return 0;
}
void CDSControllerQ4::FEStatSWReset(unsigned long) {}
void CDSControllerQ4::ImageFlowReset() {}
int CDSControllerQ4::SecondaryStatPipeConfig(sDSCChannelInfo*) { return 0; }

// The command layer.
int CDSControllerQ4::ChannelCommand(q6isp::wire::uCIspCmd* command, uint32_t length,
                                    uint32_t* replyLength, uint32_t* statusDetail, bool) {
  return CDSControllerBase::ChannelCommand(command, length, replyLength, statusDetail, false);
}

// The generation's configuration.
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"

int CDSControllerQ8::ChannelCommand(q6isp::wire::uCIspCmd* command, uint32_t length,
                                    uint32_t* replyLength, uint32_t* statusDetail, bool flag) {
  return CDSControllerQ4::ChannelCommand(command, length, replyLength, statusDetail, flag);
}
int CDSControllerQ8::PropertyWrite(unsigned long channel, uint32_t property, uint32_t value) {
  return CDSControllerQ4::PropertyWrite(channel, property, value);
}
int CDSControllerQ8::PropertyRead(unsigned long channel, uint32_t property, uint32_t* value) {
  return CDSControllerQ4::PropertyRead(channel, property, value);
}
// The geometry's zoom and set-file parameters.
int CDSControllerQ4::ApplyZoomFactor(unsigned long, uint16_t*, bool, bool, const uint16_t[2],
                                     bool) {
  return 0;
}
int CDSControllerQ4::UpdateSetFileParams(unsigned long) { return 0; }
int CDSControllerQ4::StatWindowsSet(unsigned long, CFEStat*) { return 0; }
