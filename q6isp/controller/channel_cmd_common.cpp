/*
 * Finds the filters that the base layer's command handlers work on, starting from the channel
 * record in the command call. The capture filter comes back as a reference, so handlers call it
 * unchecked; a channel without one gets the shared AbsentCapture object. The exposure and
 * white-balance filters come back as pointers, null when the channel has none, and callers must
 * test them. Nothing is cached here, so a call made after the record's links change sees the new
 * filters.
 */
#include "q6isp/controller/channel_cmd_common.h"

#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/filters/Algorithm/3A/CAEBase.h"
#include "q6isp/filters/Algorithm/3A/CAWBBase.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"

namespace q6isp::controller {
namespace {

/// The capture filter of a channel that has none: every operation fails.
class AbsentCapture final : public CICBase {
 public:
  // The overrides leave their output arguments untouched, so a caller that ignores the result must
  // initialise what it passes in.
  int PropertyWrite(unsigned long, unsigned int, unsigned int) override { return kFailed; }
  int PropertyRead(unsigned long, unsigned int, unsigned int*) override { return kFailed; }
  CObject* FilterObjectGet() override { return nullptr; }
  int BindInput(size_t, size_t, size_t, CPipe*) override { return kFailed; }
  int BindOutput(size_t, size_t, size_t, CPipe*) override { return kFailed; }
  int BindBufferPool(size_t, size_t, size_t, CBufferPool*) override { return kFailed; }
  int HwInfoGet(unsigned long, q6isp::sCICHwInfo*, bool) override { return kFailed; }
  int SensorInfoGet(unsigned long, q6isp::sCICSensorInfo*) override { return kFailed; }
  int ConfigurationGet(unsigned long, unsigned int, sCICConfigurationGet*,
                       eContextSwitchConfiguration) override {
    return kFailed;
  }
  int ConfigurationCurrentGet(unsigned long, unsigned int*) override { return kFailed; }
  int CaptureStop(unsigned long, unsigned int) override { return kFailed; }
  int StreamingModeSet(unsigned long, uint32_t, bool) override { return kFailed; }
  int StreamingStart(unsigned long) override { return kFailed; }
  int PostStreamingStart(unsigned long) override { return kFailed; }
  int RegisterBankOpModeSet(unsigned long, eBankOpMode) override { return kFailed; }
  int PDAFInfoGet(unsigned long, int, PDAF::Sensor*) override { return kFailed; }
  CImageSensor* ImageSensorGet() override { return nullptr; }
  CAutoFocusDevice* FocusActuatorGet() override { return nullptr; }
  COisDevice* StabiliserGet() override { return nullptr; }
  CStrobeDriver* StrobeGet() override { return nullptr; }
  void* LensDataGet() override { return nullptr; }
  void LensControllerSet(CLensController*) override {}
  void RailFlagSet(unsigned long, bool) override {}
  int Command(q6isp::eCICCmd, q6isp::sCICCommandArea&) override { return kFailed; }
};

// One object can serve every channel without a capture filter because the class adds no state.
// With constinit it is usable before other globals are constructed.
constinit AbsentCapture absent;

}  // namespace

CICBase& CaptureOf(const CommandCall& call) {
  CICBase* capture = call.info->captureFilter;
  return capture != nullptr ? *capture : absent;
}

// The channel's exposure and white-balance links are the filters' common base; the generation
// controller sets them to the exposure and white-balance filters, the tone-mapping link to that
// filter.

CAEBase* ExposureFilterOf(const CommandCall& call) {
  // The cast checks nothing at run time; a null link stays null, which is what the handlers test
  // for.
  return static_cast<CAEBase*>(call.info->aeFilter);
}

CAWBBase* WhiteBalanceFilterOf(const CommandCall& call) {
  return static_cast<CAWBBase*>(call.info->awbFilter);
}

void ToneMappingStrengthSet(const CommandCall& call, unsigned int strength) {
  // Without the filter the strength is dropped silently, so the caller's own result does not
  // depend on it.
  if (auto* ltm = static_cast<CLTM*>(call.info->ltmFilter)) {
    (void)ltm->FilterStrengthSet(strength, true);
  }
}

}  // namespace q6isp::controller
