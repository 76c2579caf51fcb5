// The core capture filter's time-of-flight members: the line's one sequencer, started by the
// filter whose sensor is a time-of-flight sensor, and the commands, properties and frame events
// that reach it. The sequencer's own work is in q6isp/filters/IC/tof.
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CTOFSensor.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/command_area.h"
#include "q6isp/filters/IC/core_tof_host.h"
#include "q6isp/filters/IC/tof/CTofSequencer.h"
#include "q6isp/wire/tof_frames.h"

namespace {

/// The filter the sequencer serves, as its face.
constinit q6isp::core::CoreTofHost tofHost;

}  // namespace

constinit q6isp::tof::CTofSequencer CImageCaptureCore::tofSequencer{q6isp::tof::kTofCoreLine};

void CImageCaptureCore::TofFrameSeqInit() {
  tofSensor_ = static_cast<CTOFSensor*>(sensor_);
  tofHost.Serve(*this);
  (void)tofSequencer.TofFrameSeqInit(tofHost, tofVbdCtrlLoop_);
}

/// Commands and frame events of a filter the sequencer does not serve are refused or ignored.
#define TOF_SERVED_OR(value)                                    \
  do {                                                          \
    if (tofSensor_ == nullptr || !tofSequencer.Initialised()) { \
      return value;                                             \
    }                                                           \
  } while (false)

void CImageCaptureCore::TofFrameSeqReset(bool full) {
  TOF_SERVED_OR();
  tofSequencer.TofFrameSeqReset(full);
}

void CImageCaptureCore::TofFrameSeqOnFrameDone() {
  TOF_SERVED_OR();
  (void)tofSequencer.TofFrameSeqOnFrameDone();
}

bool CImageCaptureCore::TofFrameSeqActiveGet() const { return tofSequenceActive_ != 0; }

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

int CImageCaptureCore::SetTofBankOverride(uint32_t param1, uint32_t param2) {
  return static_cast<int>(tofSequencer.SetTofBankOverride(param1, param2));
}

int CImageCaptureCore::TofFrameSeqAddFrame(const sCIspTofBankCommandParams* params,
                                           const sCIspTofFrameConfig* frame, uint32_t frameNumber,
                                           bool scale) {
  TOF_SERVED_OR(1);
  return static_cast<int>(tofSequencer.TofFrameSeqAddFrame(params, frame, frameNumber, scale));
}

int CImageCaptureCore::TofFrameSeqAddOffsetFrame(const sCIspTofBankCommandParams* params,
                                                 const sCIspTofBankXyShiftParams* shift,
                                                 const uint8_t* bankBytes,
                                                 const sCIspTofGlobalConfig* global,
                                                 uint32_t frameNumber, uint32_t flags) {
  TOF_SERVED_OR(1);
  return static_cast<int>(
      tofSequencer.TofFrameSeqAddOffsetFrame(params, shift, bankBytes, global, frameNumber, flags));
}

int CImageCaptureCore::TofPreloadFrame(const sCIspTofBankCommandParams* params,
                                       const sCIspTofFrameConfig* frame, bool scale) {
  TOF_SERVED_OR(1);
  return static_cast<int>(tofSequencer.TofPreloadFrame(params, frame, scale));
}

int CImageCaptureCore::TofFrameSeqCreateSequence(const sCIspTofFrameSequences* sequences) {
  TOF_SERVED_OR(1);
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

void CImageCaptureCore::TofSetInternalFSync(uint32_t mode) {
  TOF_SERVED_OR();
  tofSequencer.TofSetInternalFSync(mode);
}

uint32_t CImageCaptureCore::TofGetInternalFSync() const {
  return tofSequencer.TofGetInternalFSync();
}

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
  TOF_SERVED_OR(0);
  return static_cast<int>(tofSequencer.TofInitCtrlLoop());
}

// ---- The capture commands of the depth camera (203-207, 209). Their records are the posting
// side's copies; a filter without a time-of-flight sensor refuses them.

namespace {

using q6isp::eCICCmd;
using q6isp::capture::AreaGet;

template <typename T>
const T* PointerAt(const q6isp::sCICCommandArea& area, size_t messageByte) {
  return reinterpret_cast<const T*>(static_cast<uintptr_t>(AreaGet<uint64_t>(area, messageByte)));
}

using TofHandler = int (*)(CImageCaptureCore& filter, const q6isp::sCICCommandArea& area);

struct TofCommandRow {
  eCICCmd code;
  TofHandler handler;
};

// The argument bytes of each, as the command rows give them.
constexpr TofCommandRow kTofCommands[] = {
    {eCICCmd::TofPreloadFrameSet,
     [](CImageCaptureCore& f, const q6isp::sCICCommandArea& a) {
       return f.TofPreloadFrame(PointerAt<sCIspTofBankCommandParams>(a, 68),
                                PointerAt<sCIspTofFrameConfig>(a, 76), true);
     }},
    {eCICCmd::TofFrameSet,
     [](CImageCaptureCore& f, const q6isp::sCICCommandArea& a) {
       return f.TofFrameSeqAddFrame(PointerAt<sCIspTofBankCommandParams>(a, 68),
                                    PointerAt<sCIspTofFrameConfig>(a, 76), AreaGet<uint32_t>(a, 84),
                                    true);
     }},
    {eCICCmd::TofOffsetFrameSet,
     [](CImageCaptureCore& f, const q6isp::sCICCommandArea& a) {
       return f.TofFrameSeqAddOffsetFrame(
           PointerAt<sCIspTofBankCommandParams>(a, 68), PointerAt<sCIspTofBankXyShiftParams>(a, 76),
           PointerAt<uint8_t>(a, 84), PointerAt<sCIspTofGlobalConfig>(a, 92),
           AreaGet<uint32_t>(a, 100), AreaGet<uint32_t>(a, 104));
     }},
    {eCICCmd::TofFrameSequenceSet,
     [](CImageCaptureCore& f, const q6isp::sCICCommandArea& a) {
       return f.TofFrameSeqCreateSequence(PointerAt<sCIspTofFrameSequences>(a, 68));
     }},
    {eCICCmd::TofComplianceModeSet,
     [](CImageCaptureCore& f, const q6isp::sCICCommandArea& a) {
       return f.TofStartComplianceMode(AreaGet<uint32_t>(a, 68), AreaGet<uint8_t>(a, 72) != 0);
     }},
    {eCICCmd::TofBuiltinSequenceSet,
     [](CImageCaptureCore& f, const q6isp::sCICCommandArea& a) {
       return f.TofConfigureBuiltinSequence(AreaGet<uint32_t>(a, 68), AreaGet<uint32_t>(a, 72),
                                            AreaGet<uint32_t>(a, 76), AreaGet<uint32_t>(a, 80),
                                            AreaGet<uint32_t>(a, 84));
     }},
};

/// A record pointer the posting side left null reaches no handler.
bool PointersGiven(eCICCmd code, const q6isp::sCICCommandArea& area) {
  switch (code) {
    case eCICCmd::TofOffsetFrameSet:
      return AreaGet<uint64_t>(area, 84) != 0 && AreaGet<uint64_t>(area, 92) != 0 &&
             AreaGet<uint64_t>(area, 68) != 0 && AreaGet<uint64_t>(area, 76) != 0;
    case eCICCmd::TofPreloadFrameSet:
    case eCICCmd::TofFrameSet:
      return AreaGet<uint64_t>(area, 68) != 0 && AreaGet<uint64_t>(area, 76) != 0;
    case eCICCmd::TofFrameSequenceSet:
      return AreaGet<uint64_t>(area, 68) != 0;
    default:
      return true;
  }
}

}  // namespace

bool CImageCaptureCore::TofCommandProcess(q6isp::eCICCmd code, const q6isp::sCICCommandArea& area,
                                          int* result) {
  for (const TofCommandRow& row : kTofCommands) {
    if (row.code != code) continue;
    *result = tofSensor_ != nullptr && PointersGiven(code, area) ? row.handler(*this, area) : 1;
    return true;
  }
  return false;
}
