// What CPDAF keeps besides its framework base: the settings that properties and commands change,
// the channels with their ROI managers, the task pool and its semaphores, and the records that
// the setters post, one per command and channel so that a setter that does not wait never
// overwrites a record still queued for another channel or command.
#pragma once

#include <array>
#include <cstdint>

#include "q6isp/drivers/Algorithm/3A/Q8/CDervoAETracking.h"
#include "q6isp/filters/PDAF/CPDAF.h"
#include "q6isp/filters/PDAF/PDAFChannel.h"
#include "q6isp/filters/PDAF/engine/PDAFROIManager.h"
#include "q6isp/filters/PDAF/engine/PixelEngineTaskPool.h"
#include "q6isp/service/ROIService/CROIService.h"
#include "vrn/core/message.h"

struct CPDAF::State {
  static constexpr unsigned long kTasks = 3;
  static constexpr size_t kChannels = CPDAF::kChannels;
  template <typename T>
  using PerChannel = std::array<T, kChannels>;

  /// The normalised rectangle of a channel's visible area (x, y, width, height).
  struct VisibleRect {
    uint32_t x, y, width, height;
  };

  State() : pool(kTasks, PDAF::PixelEngine::Protocol::REMOTE_NON_BLOCKING) {}

  PDAFMultiCamBehavior behavior() const {
    return behaviorOverride != UNSET ? behaviorOverride : behaviorDefault;
  }

  bool engineSupported = false;
  uint32_t logging = 0;
  PerChannel<uint32_t> debugMask{};
  PerChannel<uint32_t> traceMask{};
  PDAFMultiCamBehavior behaviorDefault = MASTER_ONLY;
  PDAFMultiCamBehavior behaviorOverride = UNSET;
  uint32_t recordedROIs = 0;
  int32_t histoIIRoverride = -1;
  PDAF::PixelEngine::TaskPool pool;
  std::array<long, PDAF::PixelEngine::TaskPool::kMaxTasks> semaphores{};
  unsigned long semaphoreCount = 0;
  uint8_t masterFlashState = 0;
  uint64_t focusHintStreak = 0xFFFFFFFF;
  PerChannel<uint64_t> focusHintCount{};
  PerChannel<PDAF::ROIManager> roiManagers{};
  PerChannel<PDAF::Channel*> channels{};
  PerChannel<VisibleRect> visibleRects{};
  int8_t intentOverride = -1;
  std::array<int8_t, 4> categoryOverride{};
  PDAF::FrameInfo frame{};
  _sROIInfoNode roiNode{};          ///< The last node read from the ROI service.
  sROISaliencyNode saliencyNode{};  ///< The last saliency node read from it.
  sROIDisplayNode displayNode{};    ///< The overlay of the recorded ROIs, as last posted.
  /// The channels' outputs as the multi-camera posting gathers them (off the task's stack).
  PerChannel<PDAF::Output> multiCamOutputs{};
  uint8_t* traceBuffer = nullptr;
  intptr_t resource = 0;

  // Command records.
  sCIOObjectCmd rpcSetupRecord{};
  sCIOObjectCmd multiCamRecord{};
  PerChannel<sCIOObjectCmd> configureRecords{};
  PerChannel<sCIOObjectCmd> userROIRecords{};
  PerChannel<sCIOObjectCmd> visibleRectRecords{};
  PerChannel<sCIOObjectCmd> controlRecords{};
  PerChannel<sCIOObjectCmd> focusHintRecords{};
  PerChannel<sCIOObjectCmd> focusNowRecords{};
  PerChannel<sCIOObjectCmd> setDebugRecords{};
};
