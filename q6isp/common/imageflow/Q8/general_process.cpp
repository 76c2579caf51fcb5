// The host's general-process mode (memory-to-memory processing of host frames without a running
// sensor), a channel's reset, and the multi-camera session status. General processing owns the
// sink, algorithm control, the flows, the frame history and the agents of a channel that does not
// stream; on a streaming channel its start and stop only set and clear the flag. Its start and
// stop lists differ: the face and attention networks are started and not stopped, the depth engine
// stopped and not started.
#include <cstring>

#include "q6isp/common/imageflow/Q8/graph_members.h"
#include "vrn/os/os.h"

namespace {
constexpr int kStopTimeoutMs = 1500;
/// The host's session-status record, which both wrappers fill in part.
constexpr size_t kMultiCamSessionStatusBytes = 180;
/// The rear channels of the synchronised multi-camera wrapper; 2 and 3 are the front wrapper's.
constexpr bool IsMultiSyncChannel(size_t ch) { return ch != 2 && ch != 3; }
}  // namespace

int CImageFlowQ8::GeneralProcessStart(size_t ch) {
  sImageFlowChDescr& entry = chDescr[ch];
  if (!entry.channelStarted && !entry.generalProcessActive) {
    (void)sink->ChannelStart(ch);
    if (!mpAlgoControl->IsChannelStarted(ch)) (void)mpAlgoControl->ChannelStart(ch);
    (void)mpVideoFlow->ChannelStart(ch);
    if (mpStillFlow != nullptr) (void)mpStillFlow->ChannelStart(ch);
    if (hKeypoint != nullptr) (void)hKeypoint->ChannelStart(ch);
    if (hFDDcnProc != nullptr) (void)hFDDcnProc->ChannelStart(ch);
    if (hADDcnProc != nullptr) (void)hADDcnProc->ChannelStart(ch);
    (void)hChronel->ChannelStart(ch);
    (void)hUserAgent->ChannelStart(ch);
  }
  entry.generalProcessActive = 1;
  return 0;
}

int CImageFlowQ8::GeneralProcessStop(size_t ch) {
  sImageFlowChDescr& entry = chDescr[ch];
  if (!entry.channelStarted) {
    const os::Timeout timeout = os::Milliseconds(kStopTimeoutMs);
    (void)hPDEProc->ChannelStop(ch, timeout);
    (void)hChronel->ChannelStop(ch, timeout);
    (void)hUserAgent->ChannelStop(ch, timeout);
    if (hKeypoint != nullptr) (void)hKeypoint->ChannelStop(ch, timeout);
    if (mpAlgoControl->IsChannelStarted(ch)) (void)mpAlgoControl->ChannelStop(ch, os::kForever);
    (void)mpVideoFlow->ChannelStop(ch, os::kForever);
    if (mpStillFlow != nullptr) (void)mpStillFlow->ChannelStop(ch, os::kForever);
    (void)sink->ChannelStop(ch);
  }
  entry.generalProcessActive = 0;
  return 0;
}

int CImageFlowQ8::Reset(size_t ch) {
  const int base = CImageFlow::Reset(ch);
  if (!BackEndPresent() || useMultiSyncCams != 1 || ch > 5) return base;
  if (IsMultiSyncChannel(ch)) return hICMultiSyncCams->ChannelReset(ch);
  return hICDualFront->ChannelReset(ch);
}

void CImageFlowQ8::MultiCamSesionStatusGet(sCIspCmdMultiCamSessionStatus* status) {
  std::memset(status, 0, kMultiCamSessionStatusBytes);
  if (hICMultiSyncCams != nullptr) (void)hICMultiSyncCams->CmdSessionStatusGet(status);
  if (hICDualFront != nullptr) (void)hICDualFront->CmdSessionStatusGet(status);
}

int CImageFlowQ8::Info() const {
  int printed = CImageFlow::Info();
  const auto line = [this](const char* format, const CObject* object) {
    return InfoPrint(format, static_cast<const void*>(object),
                     object != nullptr ? object->NameGet() : "-");
  };
  printed += line("  RawProc = %p, [%s]\n", hAlgoCtrlBayerProc);
  printed += line("  NoiClrProc = %p, [%s]\n", hAlgoCtrlNoiClrProc);
  printed += line("  BESProc = %p, [%s]\n", hAlgoCtrlBESProc);
  return printed;
}
