// The core capture filter's time-of-flight members: the line's one sequencer, started by the
// filter whose sensor is a time-of-flight sensor, and the commands, properties and frame events
// that reach it. The sequencer's own work is in q6isp/filters/IC/tof.
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CTOFSensor.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/core_tof_host.h"
#include "q6isp/filters/IC/tof/CTofSequencer.h"
#include "q6isp/wire/tof_frames.h"

namespace {

/// The filter the sequencer serves, as its face.
constinit q6isp::core::CoreTofHost tofHost;

}  // namespace

// Static, so all CImageCaptureCore objects share this one sequencer and its state. constinit makes
// the build fail unless it is constant-initialised, so it exists before any dynamic initialiser
// runs.
constinit q6isp::tof::CTofSequencer CImageCaptureCore::tofSequencer{q6isp::tof::kTofCoreLine};

// Binds this filter to the shared sequencer. Until it has run, TofServed() is false here and the
// guarded members below do nothing but return their fallback.
void CImageCaptureCore::TofFrameSeqInit() {
  // The cast is unchecked: sensor_ must really point to a CTOFSensor, or be null. A null stays
  // null and keeps TofServed() false.
  tofSensor_ = static_cast<CTOFSensor*>(sensor_);
  // The host must know its filter before the next call hands that host to the sequencer.
  tofHost.Serve(*this);
  (void)tofSequencer.TofFrameSeqInit(tofHost, tofVbdCtrlLoop_);
}

/// Commands and frame events of a filter the sequencer does not serve are refused or ignored.
#define TOF_SERVED_OR(value) \
  do {                       \
    if (!TofServed()) {      \
      return value;          \
    }                        \
  } while (false)

void CImageCaptureCore::TofFrameSeqReset(bool full) {
  // The empty argument expands to a plain return, which is how the void members use the macro.
  TOF_SERVED_OR();
  tofSequencer.TofFrameSeqReset(full);
}

void CImageCaptureCore::TofFrameSeqOnFrameDone() {
  TOF_SERVED_OR();
  (void)tofSequencer.TofFrameSeqOnFrameDone();
}

// Reads the filter's own flag rather than asking the sequencer, so it needs no served check.
bool CImageCaptureCore::TofFrameSeqActiveGet() const { return tofSequenceActive_ != 0; }

// The null test comes first, so a filter without a time-of-flight sensor answers false and no
// sensor call is made.
bool CImageCaptureCore::IsDnlActive() const {
  return tofSensor_ != nullptr && tofSensor_->SpecialFn(7, 0, 0, 0) != 0;
}

void CImageCaptureCore::TofStartInternalFSyncTimer() {
  TOF_SERVED_OR();
  (void)tofSequencer.TofStartInternalFSyncTimer();
}

void CImageCaptureCore::TofOnFakeFSyncTimer() {
  TOF_SERVED_OR();
  tofSequencer.TofOnFakeFSyncTimer();
}

// Not guarded by TofServed(): the override reaches the shared sequencer from whichever filter
// receives it, even before TofFrameSeqInit.
int CImageCaptureCore::SetTofBankOverride(uint32_t param1, uint32_t param2) {
  return static_cast<int>(tofSequencer.SetTofBankOverride(param1, param2));
}

int CImageCaptureCore::TofFrameSeqAddFrame(const sCIspTofBankCommandParams* params,
                                           const sCIspTofFrameConfig* frame, uint32_t frameNumber,
                                           bool scale) {
  TOF_SERVED_OR(1);
  // Null records are stopped here with 1, the same answer as for a filter that is not served, so a
  // caller cannot tell the two refusals apart.
  if (params == nullptr || frame == nullptr) return 1;
  return static_cast<int>(tofSequencer.TofFrameSeqAddFrame(params, frame, frameNumber, scale));
}

int CImageCaptureCore::TofFrameSeqAddOffsetFrame(const sCIspTofBankCommandParams* params,
                                                 const sCIspTofBankXyShiftParams* shift,
                                                 const uint8_t* bankBytes,
                                                 const sCIspTofGlobalConfig* global,
                                                 uint32_t frameNumber, uint32_t flags) {
  TOF_SERVED_OR(1);
  // All four pointers are required; frameNumber and flags go on to the sequencer as they came.
  if (params == nullptr || shift == nullptr || bankBytes == nullptr || global == nullptr) return 1;
  return static_cast<int>(
      tofSequencer.TofFrameSeqAddOffsetFrame(params, shift, bankBytes, global, frameNumber, flags));
}

int CImageCaptureCore::TofPreloadFrame(const sCIspTofBankCommandParams* params,
                                       const sCIspTofFrameConfig* frame, bool scale) {
  TOF_SERVED_OR(1);
  if (params == nullptr || frame == nullptr) return 1;
  return static_cast<int>(tofSequencer.TofPreloadFrame(params, frame, scale));
}

int CImageCaptureCore::TofFrameSeqCreateSequence(const sCIspTofFrameSequences* sequences) {
  TOF_SERVED_OR(1);
  if (sequences == nullptr) return 1;
  return static_cast<int>(tofSequencer.TofFrameSeqCreateSequence(sequences));
}

int CImageCaptureCore::TofConfigureBuiltinSequence(uint32_t id, uint32_t intensity, uint32_t byteA,
                                                   uint32_t byteB, uint32_t banks) {
  TOF_SERVED_OR(1);
  return static_cast<int>(
      tofSequencer.TofConfigureBuiltinSequence(id, intensity, byteA, byteB, banks));
}

int CImageCaptureCore::TofStartComplianceMode(uint32_t mode, bool oneShot) {
  TOF_SERVED_OR(1);
  return static_cast<int>(tofSequencer.TofStartComplianceMode(mode, oneShot));
}

int CImageCaptureCore::TofCurrAgileFreqArraySet(uint64_t index, const uint32_t* words,
                                                uint32_t count) {
  TOF_SERVED_OR(1);
  return static_cast<int>(tofSequencer.TofCurrAgileFreqArraySet(index, words, count));
}

// Changing the mode needs a served filter, whereas the getter and the rate members below work on
// the shared sequencer from any filter.
void CImageCaptureCore::TofSetInternalFSync(uint32_t mode) {
  TOF_SERVED_OR();
  tofSequencer.TofSetInternalFSync(mode);
}

uint32_t CImageCaptureCore::TofGetInternalFSync() const {
  return tofSequencer.TofGetInternalFSync();
}

// Unguarded, so the call also gets through before TofFrameSeqInit has run.
void CImageCaptureCore::TofSetInternalFSyncFPS(uint32_t rate) {
  tofSequencer.TofSetInternalFSyncFPS(rate);
}

uint32_t CImageCaptureCore::TofGetInternalFSyncFPS() const {
  return tofSequencer.TofGetInternalFSyncFPS();
}

void CImageCaptureCore::TofUseFrameConfigLaserIntensity(bool use) {
  tofSequencer.TofUseFrameConfigLaserIntensity(use);
}

int CImageCaptureCore::TofFrameSeqConfigureHW() {
  TOF_SERVED_OR(1);
  return static_cast<int>(tofSequencer.TofFrameSeqConfigureHW());
}

int CImageCaptureCore::TofInitCtrlLoop() {
  // Unlike the other int commands, which answer 1, a filter that is not served answers 0 here, so
  // 0 alone does not prove that the sequencer was called.
  TOF_SERVED_OR(0);
  return static_cast<int>(tofSequencer.TofInitCtrlLoop());
}

// Both tests are needed. The sequencer is shared, so once one filter has initialised it,
// Initialised() holds for every other filter too; tofSensor_ belongs to this object and tells them
// apart.
bool CImageCaptureCore::TofServed() const {
  return tofSensor_ != nullptr && tofSequencer.Initialised();
}
