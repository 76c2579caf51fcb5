// What algorithm control of this generation keeps per channel: the block drivers it created, the
// stabilisation driver, the flow set-up, the lens-shading record in hand and the defect-pixel
// inputs of the frames in flight. Only the filter's task touches it.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/raw_proc_records.h"
#include "q6isp/filters/AlgoControl/CAlgoControlQ8.h"
#include "q6isp/filters/DPC/dpc_records.h"

class CISPKELMIN1p4Drv;

struct CAlgoControlQ8::HwDrivers {
  static constexpr unsigned kStatsPipes = 2;

  /// The engine client on whose register shadow they were made.
  const CIspEngineClient* client = nullptr;

  CISPCLRProcDrvQ8* colour = nullptr;
  CISPFEStatsDrvQ8* statistics[kStatsPipes] = {};
  CISPKELMIN1p4Drv* faceDetection = nullptr;
  CISPBESProcDrvQ8* backEnd = nullptr;
  CISPRawProcDrvQ8* raw = nullptr;
  CISPFuseProcDrvQ8* fusion = nullptr;
  CISPVisionStatsDrvQ8* visionStats = nullptr;
};

struct CAlgoControlQ8::ChannelQ8 {
  /// A frame's defect-pixel inputs, kept until its carrier brings the statistics buffer.
  struct DpcInputs {
    uint32_t frameNumber;
    bool valid;
    dpc::sDPCStatsRecord record;
  };

  HwDrivers drivers;
  CVisCtrlDrv* visCtrl = nullptr;
  uint32_t visProperty = 0;

  // Flow set-up.
  bool flowsStarted = false;
  bool firstFramePending = false;
  void* requestCell = nullptr;  ///< Of the engine's request-index pool, from start to stop.
  uint16_t requestIndex = 0;

  // Back-end set-up.
  CBuffer* lensShadingRecord = nullptr;  ///< The newest record, until the next frame takes it.
  bool dpcSettingsArrived = false;       ///< Since the frame before.
  DpcInputs dpc[kFramesInFlight] = {};
  size_t dpcNext = 0;
  sRawProcDPCQ4Settings pdcSettings{};
  bool pdcSettingsValid = false;
};
