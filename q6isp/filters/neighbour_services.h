// What the controller, the processing graph, the capture line and the filters call of algorithm
// control, the depth engine, the vision filters with the neural-engine client and the capture
// filter, and the records they exchange with them. Declarations only: each subsystem builds its own
// operations, and until then nothing reaches them. Filter operations that name a command post it to
// the filter's task, wait for the acknowledgement and answer 0 once it is acknowledged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/service/ROIService/roi_records.h"
#include "q6isp/wire/geometry.h"

class CObject;
class CFilter;
class CPipe;
class CImageSensor;
class CIspEngineClient;
struct sCFEStatConfig;
struct sCIspBracketingTuningInfo;
struct sDistortionParams;

enum eCIspMetaDataUseCase : uint32_t;
enum eCIspMBNRMode : uint32_t;
enum eCIspNoiseReductionUseCase : uint32_t;
enum GeomTransformModel : uint32_t;

// Records.

/// The colour-processing block's histograms and thumbnail of one frame, for local tone mapping.
struct sCLRProcHITHStat {
  uint32_t thumbnailSize;  ///< Covered width in bits 16-31, height in bits 0-15, pixels.
  uint16_t thumbnailCellWidth;
  uint16_t thumbnailCellHeight;
  uint32_t thumbnailChannels;  ///< 16-bit words per thumbnail pixel.
  uint16_t thumbnailBins;      ///< 64.
  uint16_t localRegionWidth;
  uint16_t localRegionHeight;
  uint8_t localSubsampleShift;
  uint32_t globalSize;  ///< Width high, height low.
  const uint16_t* thumbnailData;
  uint32_t thumbnailDataSize;
  const uint16_t* localHistogramData;  ///< 48 histograms of 64 counts.
  uint32_t localHistogramDataSize;
  const uint32_t* globalHistogramData;  ///< 4 histograms of 256 counts.
};

/// The algorithm data of a video-flow frame, on the flow's output 1.
struct sFlowAlgDataRecord {
  base::Le<uint32_t> channel;
  base::Le<uint32_t> frameNumber;
  base::Le<uint32_t> requestSlot;
  base::Le<uint32_t> dropped;  ///< 0 done, 1 dropped.
  base::Le<uint32_t> mpMode;
  base::Le<uint32_t> msMode;
  uint8_t passId;
  uint8_t stepId;
  std::byte pad26[2];
  base::Le<uint32_t> persistent[2];  ///< From the job's persistent parameters; 0 when dropped.
};
static_assert(sizeof(sFlowAlgDataRecord) == 36 && offsetof(sFlowAlgDataRecord, persistent) == 28);

#include "q6isp/filters/Vision/Ombrel/ombrel_link_records.h"  // IWYU pragma: export

/// A built-in network of the neural engine as a vision filter holds it.
struct COmbrelModelInfo {
  uint16_t programId;
  uint16_t flags;  ///< Bit 1 for every camera network.
  uint32_t procedureId;
  sOmbrelProgramDescription* description;
  sOmbrelProgramContext* context;  ///< Its first word is all ones before loading.
  uint64_t largestBuffer[3];       ///< Of buffer kinds 0, 2 and 1.
};

// Algorithm control.

#include "q6isp/filters/AlgoControl/AlgoMisc.h"          // IWYU pragma: export
#include "q6isp/filters/AlgoControl/CAlgoControlProc.h"  // IWYU pragma: export
#include "q6isp/filters/AlgoControl/CAlgoControlQ8.h"    // IWYU pragma: export

/// The channel's statistics stage through algorithm control, in its own header (it stands on the
/// statistics filter): q6isp/filters/AlgoControl/CAlgoControlFEStat.h.
class CAlgoControlFEStat;

// The lens-control and distortion drivers that algorithm control and the depth engine call are
// declared with their code: `CVisCtrlDrv` in q6isp/drivers/VIS/CVisCtrlDrv.h, `CDistDrv` and
// `CDistMultiDrv` in q6isp/drivers/Distortion.

// The depth engine.

#include "q6isp/filters/PDE/CPCEAlgoProcessor.h"  // IWYU pragma: export
#include "q6isp/filters/PDE/CPDEProc.h"           // IWYU pragma: export

/// The singular value decomposition a = U·S·Vᵀ of the n × n matrix a, n from 1 to 9: column-major
/// `a` (overwritten), `u` = U and `v` = Vᵀ column-major, `s` the values in descending order.
/// 0, or -1 with nothing written for n outside 1 to 9.
long svd_os(long n, double* a, double* u, double* s, double* v);

// The vision filters and the neural-engine client.

#include "q6isp/filters/AICam/CAICamProcDervo2.h"                // IWYU pragma: export
#include "q6isp/filters/Vision/Inert/CDcnAttnQ8.h"               // IWYU pragma: export
#include "q6isp/filters/Vision/Inert/CFDDcnProcQ8.h"             // IWYU pragma: export
#include "q6isp/filters/Vision/Inert/CKeypointQ8.h"              // IWYU pragma: export
#include "q6isp/filters/Vision/NCC/CNccProcQ8.h"                 // IWYU pragma: export
#include "q6isp/filters/Vision/Ombrel/CAllocatorLinear.h"        // IWYU pragma: export
#include "q6isp/filters/Vision/Ombrel/CDcnProcQ8.h"              // IWYU pragma: export
#include "q6isp/filters/Vision/Ombrel/COmbrelClient.h"           // IWYU pragma: export
#include "q6isp/filters/Vision/Ombrel/CProfileUtility.h"         // IWYU pragma: export
#include "q6isp/filters/Vision/Ombrel/ombrel_model_contracts.h"  // IWYU pragma: export
#include "q6isp/filters/Vision/RANSAC/CRANSAC.h"                 // IWYU pragma: export
#include "q6isp/filters/Vision/VIO/CVioProcQ8.h"                 // IWYU pragma: export

/// C += A·B for a multiple of 4 rows and of 8 columns; returns without work otherwise.
void lite_sgemm_compute_block_4x8x2_arm64(int rows, int columns, int k, const float* packedB,
                                          const float* a, float* c, int rowStrideC);

// The capture filter and its wrappers, as the graph and the channel controller reach them.

#include "q6isp/common/imageflow/capture_line.h"  // IWYU pragma: export
