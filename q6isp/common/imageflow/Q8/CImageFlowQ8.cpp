// The graph's construction and destruction: the capture line, the motion-capture link, the lens
// controller, the capture wrappers and the two common raw pools of the rear line.
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"

#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/filters/LensController/CLensController.h"
#include "q6isp/filters/LensController/CMotionCaptureBase.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/os/environment.h"

namespace {
constexpr char kLogSource[] = "CImageFlowQ8";

/// Boot argument 16, bit 1: the classic rear capture line instead of the core line.
constexpr size_t kCaptureLineBootArg = 16;
constexpr uint32_t kClassicLineBit = 1u << 1;

/// The motion-capture filter has this many outputs beyond one a channel (the lens controller's).
constexpr size_t kLensMotionOutputs = 4;
// The lens controller's further arguments.
constexpr unsigned kLensReserved = 96;
constexpr size_t kLensChannels = 4;
// Both offsets are subtracted from the graph's priority: a graph at 50 gives its lens controller
// 36 and its capture wrappers 34.
constexpr int kLensPriorityBelow = 14, kWrapperPriorityBelow = 16;
constexpr size_t kWrapperCameras = 2, kMultiSyncCameras = 4;
/// The core wrapper's cameras 0 to 3 are these channels.
constexpr size_t kMultiSyncChannels[kMultiSyncCameras] = {
    CIMAGEFLOW_RCAM_WIDE, CIMAGEFLOW_RCAM_TELE, CIMAGEFLOW_RCAM_SWIDE, CIMAGEFLOW_RCAM_DEPTH};
}  // namespace

CImageFlowQ8::CImageFlowQ8(const char* name, CObject* parent, int priority,
                           CBufferPoolDynamicManager* pools, size_t channelCount,
                           const sImageFlowCreators& creators)
    : CImageFlow(name, parent, priority, pools, channelCount, creators) {
  // Must precede CreateMotionCapture, which passes this count to the filter; six channels give 10
  // outputs.
  motionOutputCount = channelCount + kLensMotionOutputs;
  // The empty braces zero every record, so a channel's filter pointers read as null until they are
  // created.
  chDescrQ8 = new sImageFlowChDescrQ8[channelCount]{};
  VRN_ASSERT_TEXT(chDescrQ8 != nullptr, "chDescrQ8 != 0");
  for (CBufferPool*& pool : buffPools) pool = nullptr;
  icAFEBufferMem = hal::Address{};
  icAFEBufferPool = nullptr;

  // The order matters: the line choice decides which rear wrappers are built, and those hand the
  // lens controller to channels 0 and 1, so both must come first.
  CreateMotionCapture();
  ChooseCaptureLine();
  CreateLensController();
  if (useMultiSyncCams == 0) {
    CreateClassicRearWrappers();
  } else {
    CreateCoreRearWrapper();
  }
  CreateFrontWrapper();
  KTraceMarker(KTRACE_EVENT_LensController_CREATED);
  CreateCommonRawPools();
}

void CImageFlowQ8::CreateMotionCapture() {
  hMotionCapture = Make(creators.motionCapture, NameAppend("MotionCaptureAOP"), this, priority,
                        motionOutputCount, false);
  VRN_ASSERT_TEXT(hMotionCapture != nullptr, "hMotionCapture != 0");
  KTraceMarker(KTRACE_EVENT_MOTION_CREATED);
  // The filter runs from construction on; the destructor stops it before deleting it.
  hMotionCapture->Start();
}

void CImageFlowQ8::ChooseCaptureLine() {
  uint32_t bootArg = 0;
  const bool readable = CEnvironment::instance != nullptr &&
                        CEnvironment::instance->BootArg(kCaptureLineBootArg, &bootArg) == 0;
  // The core line is the default: a missing environment or a failed read selects it too. An
  // argument of 2 or 3 has the bit set and gives the classic line, while 1 gives the core line.
  useMultiSyncCams = readable && (bootArg & kClassicLineBit) != 0 ? 0 : 1;
}

void CImageFlowQ8::CreateLensController() {
  hLensController = Make(creators.lensController, NameAppend("Q8LensController"), this,
                         priority - kLensPriorityBelow, kLensReserved, kLensChannels);
  VRN_ASSERT_TEXT(hLensController != nullptr, "hLensController != NULL");
}

// Builds two wrappers of two cameras each, the first serving channels 0 and 1, the second 4 and 5.
// WrapperOf repeats this mapping for later lookups, so change both together.
void CImageFlowQ8::CreateClassicRearWrappers() {
  const int wrapperPriority = priority - kWrapperPriorityBelow;
  hICDualPrime = Make(creators.dualPrime, "ICWrapperDualPrime", this, wrapperPriority,
                      CIMAGEFLOW_RCAM_WIDE, kWrapperCameras);
  VRN_ASSERT_TEXT(hICDualPrime != nullptr, "hICDualPrime != 0");
  hICDualPrime->Run(false);
  chDescr[0].hIC = hICDualPrime->ImageCaptureChannelGet(0);
  VRN_ASSERT_TEXT(chDescr[0].hIC != nullptr, "chDescr[0].hIC != 0");
  chDescr[1].hIC = hICDualPrime->ImageCaptureChannelGet(1);
  VRN_ASSERT_TEXT(chDescr[1].hIC != nullptr, "chDescr[1].hIC != 0");

  hICDualPrimeNew = Make(creators.dualPrime, "ICWrapperDualPrimeNew", this, wrapperPriority,
                         CIMAGEFLOW_RCAM_SWIDE, kWrapperCameras);
  VRN_ASSERT_TEXT(hICDualPrimeNew != nullptr, "hICDualPrimeNew != 0");
  hICDualPrimeNew->Run(false);
  chDescr[CIMAGEFLOW_RCAM_SWIDE].hIC = hICDualPrimeNew->ImageCaptureChannelGet(0);
  VRN_ASSERT_TEXT(chDescr[CIMAGEFLOW_RCAM_SWIDE].hIC != nullptr,
                  "chDescr[CIMAGEFLOW_RCAM_SWIDE].hIC != 0");
  // Channel 5 is taken unchecked, as the classic line always has.
  chDescr[CIMAGEFLOW_RCAM_DEPTH].hIC = hICDualPrimeNew->ImageCaptureChannelGet(1);

  // Needs the capture filters fetched above and the lens controller made earlier. Channels 4 and 5
  // are not given one here.
  chDescr[0].hIC->LensControllerSet(hLensController);
  chDescr[1].hIC->LensControllerSet(hLensController);
}

void CImageFlowQ8::CreateCoreRearWrapper() {
  hICMultiSyncCams =
      Make(creators.multiSyncCams, "ICWrapperMultiSyncCams", this, priority - kWrapperPriorityBelow,
           CIMAGEFLOW_RCAM_WIDE, kMultiSyncCameras);
  VRN_ASSERT_TEXT(hICMultiSyncCams != nullptr, "hICMultiSyncCams != 0");
  hICMultiSyncCams->Run(false);
  // Entries follow the order of kMultiSyncChannels, so that index k names the channel whose filter
  // is missing.
  static constexpr const char* kAssertions[kMultiSyncCameras] = {
      "chDescr[CIMAGEFLOW_RCAM_WIDE].hIC != 0", "chDescr[CIMAGEFLOW_RCAM_TELE].hIC != 0",
      "chDescr[CIMAGEFLOW_RCAM_SWIDE].hIC != 0", "chDescr[CIMAGEFLOW_RCAM_DEPTH].hIC != 0"};
  for (size_t k = 0; k < kMultiSyncCameras; ++k) {
    CICBase* const ic = hICMultiSyncCams->ImageCaptureChannelGet(k);
    CLogger::Log("ImageCaptureChannelGet ch %zu IC %p\n", k, static_cast<void*>(ic));
    // Wrapper index and channel number differ for the last two cameras: k = 2 fills channel 4 and
    // k = 3 fills channel 5, because channels 2 and 3 are the front cameras.
    chDescr[kMultiSyncChannels[k]].hIC = ic;
    VRN_ASSERT_TEXT(ic != nullptr, kAssertions[k]);
  }
  chDescr[0].hIC->LensControllerSet(hLensController);
  chDescr[1].hIC->LensControllerSet(hLensController);
}

// Runs on either capture line, since the boot argument affects the rear cameras alone. Wrapper
// indices 0 and 1 become channels 2 and 3.
void CImageFlowQ8::CreateFrontWrapper() {
  hICDualFront = Make(creators.dualFront, "ICWrapperDualFront", this,
                      priority - kWrapperPriorityBelow, CIMAGEFLOW_FCAM_RGB, kWrapperCameras);
  VRN_ASSERT_TEXT(hICDualFront != nullptr, "hICDualFront != 0");
  hICDualFront->Run(false);
  chDescr[2].hIC = hICDualFront->ImageCaptureChannelGet(0);
  VRN_ASSERT_TEXT(chDescr[2].hIC != nullptr, "chDescr[2].hIC != 0");
  chDescr[3].hIC = hICDualFront->ImageCaptureChannelGet(1);
  VRN_ASSERT_TEXT(chDescr[3].hIC != nullptr, "chDescr[3].hIC != 0");
}

void CImageFlowQ8::CreateCommonRawPools() {
  const vrn::PlaneFormat raw{.alignment = rawAlignment};
  for (size_t i = 0; i < 2; ++i) {
    commonRawPool[i] =
        new CBufferPoolDiscrete("CommonLocalRaw", this, kCommonRawBuffers, std::span(&raw, 1));
    // The pools start without memory: empty addresses and zero counts let DestroyCommonRawPools
    // run correctly even if no raw buffer was ever allocated.
    for (hal::Address& buffer : commonRawBuffer[i]) buffer = hal::Address{};
    commonRawBufCount[i] = 0;
    commonRawBufSize[i] = 0;
    VRN_ASSERT_TEXT(commonRawPool[i] != nullptr, "commonRawPool[i] != 0");
  }
  // No channel draws on a common raw pool until one is selected for it.
  for (size_t ch = 0; ch < channelCount; ++ch) chDescrQ8[ch].localRawPool = RAW_POOL_NONE;
}

CImageFlowQ8::~CImageFlowQ8() {
  if (channelCount != 0) {
    // Channels go first, while the wrappers, motion capture and lens controller still exist.
    // DeInit is called for each channel with no test here of whether Init ran.
    for (size_t ch = 0; ch < channelCount; ++ch) DeInit(ch);
  }
  delete hICDualFront;
  // Deletes the wrappers of the line chosen at construction; the other line's pointers were never
  // filled.
  if (useMultiSyncCams != 0) {
    delete hICMultiSyncCams;
  } else {
    delete hICDualPrime;
    delete hICDualPrimeNew;
  }
  DestroyCommonRawPools();
  if (hMotionCapture != nullptr) hMotionCapture->Stop();
  delete hMotionCapture;
  if (hLensController != nullptr) hLensController->Stop();
  delete hLensController;
  delete[] chDescrQ8;
}

void CImageFlowQ8::DestroyCommonRawPools() {
  for (size_t i = 0; i < 2; ++i) {
    // The second bound keeps the walk inside the 48-entry array whatever the recorded count says.
    for (size_t n = 0; n < commonRawBufCount[i] && n < kCommonRawBuffers; ++n) {
      hal::Address& buffer = commonRawBuffer[i][n];
      // Empty entries are skipped, and nothing is returned once the shared memory instance is
      // gone. The entry is cleared in each case, so a repeated call cannot free the same buffer
      // twice.
      if (buffer != hal::Address{} && CSharedMemory::instance != nullptr) {
        CSharedMemory::instance->Free(buffer);
      }
      buffer = hal::Address{};
    }
    // The pool goes only after its buffers have been handed back, and is then nulled so that a
    // second delete does nothing.
    delete commonRawPool[i];
    commonRawPool[i] = nullptr;
  }
}

// Reverses the assignments made by the wrapper creation steps: given a channel, it finds the
// owning wrapper and the index to ask it for. Channel 5 is index 3 of the core wrapper, but index
// 1 of the second classic one.
CImageFlowQ8::WrapperSlot CImageFlowQ8::WrapperOf(size_t ch) const {
  switch (ch) {
    case CIMAGEFLOW_RCAM_WIDE:
    case CIMAGEFLOW_RCAM_TELE:
      if (useMultiSyncCams != 0) return {hICMultiSyncCams, ch};
      return {hICDualPrime, ch};
    case CIMAGEFLOW_FCAM_RGB:
    case CIMAGEFLOW_FCAM_IR:
      return {hICDualFront, ch - CIMAGEFLOW_FCAM_RGB};
    case CIMAGEFLOW_RCAM_SWIDE:
    case CIMAGEFLOW_RCAM_DEPTH:
      // Subtracting 2 skips the front channels, turning 4 and 5 into core indices 2 and 3.
      if (useMultiSyncCams != 0) return {hICMultiSyncCams, ch - 2};
      return {hICDualPrimeNew, ch - CIMAGEFLOW_RCAM_SWIDE};
    default:
      // A channel outside 0 to 5 gets a null wrapper, which callers have to test before use.
      return {nullptr, 0};
  }
}

int CImageFlowQ8::BindICMotionCapture(size_t ch) {
  // Reads descrCommon and the channel's capture filter directly, so Setup must have allocated the
  // descriptor first. Channel ch takes the motion-capture output pipe of the same index.
  return chDescr[ch].hIC->BindInput(ch, 0, 7, descrCommon->motionCaptureOutuPipe[ch]);
}

void CImageFlowQ8::MotionCaputreInputInfoGet(CBufferPool** pool, CPipe** pipe) {
  // Both results are required: if either pointer is null, neither is written. The descriptor
  // itself is not tested, so this too belongs after Setup.
  if (pool == nullptr || pipe == nullptr) return;
  *pool = descrCommon->motionCaptureInPool;
  *pipe = descrCommon->motionCaptureInPipe;
}
