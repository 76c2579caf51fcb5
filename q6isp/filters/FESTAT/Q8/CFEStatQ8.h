// The statistics filter of the current ISP generation. It binds its channel to one of the two
// front-end statistics pipes and to that pipe's drivers, owns the pipe's interrupts, decides for
// every frame which completions to wait for, moves the window statistics into the fixed slots
// of the frame's buffer and posts them to the exposure, focus and white-balance filters, and
// applies each frame's metadata: black level, fixed statistics gains, the AF configuration, the
// decimation and the pre-ISP crop of every region.
//
// The interrupt handlers only OR status bits into the collected words and signal; the masks
// they compare with are written by the task with interrupts masked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/filters/FESTAT/CFEStatQ3.h"

struct sAfStatsConfig;
namespace fe_stat_af {
struct Inputs;
}

class CFEStatQ8 : public CFEStatQ3 {
 public:
  /// The interrupt sources of pipe 0 and of pipe 1, in registration order: two statistics-event
  /// sources, six statistics-DMA sources, the pipe source.
  static constexpr size_t kInterrupts = 9;

  CFEStatQ8(const char* name, CObject* parent, int priority, size_t queueDepth, size_t channel);
  ~CFEStatQ8() override;

  int Info() const override { return CFEStatQ3::Info(); }
  void DMAInfo() override { CFEStatQ3::DMAInfo(); }
  void MetaDataProcess(sProcessingFrameDescr* slot) override;
  void MetaDataProcessAFBayerYFilter(sMetaData*) override {}
  void InterruptsRegister() override;
  void InterruptsUnregister() override;
  void InterruptsMask() override;
  void InterruptsUnmask() override;
  void StatHdrBufferFill() override;
  void StatInterruptSelect() override;
  void AEStatsProcess() override;
  void AFStatsProcess() override;
  void AWBStatsProcess() override;
  void ConfigAFTile(sMetaData* metadata) override;
  void ConfigAFTile(q6isp::wire::sBTRect* region, bool integral) override;
  void DecimationProcess(sProcessingFrameDescr* slot) override;
  void SetDefaultPreISPCrop(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
  void InputProcessPDP(sMetaData* metadata, const void* frameInfo) override;
  void UpdateHostMetaAFWindow(sProcessingFrameDescr* slot) override;
  void ConfigRTDMAs(sProcessingFrameDescr* slot) override;
  void AssignStatDrv(size_t channel) override;

  // The AF statistics configuration of a frame.
  virtual void MetaDataProcessConfigAFStats(sMetaData* metadata);
  virtual void MetaDataProcessConfigDefaultAFStats(sMetaData* metadata);
  virtual void MetaDataProcessConfigAFQuadraneOverride(sMetaData* metadata);

  // Interrupt context; the context is the filter. Each answers 1.
  static int ISRStatIRQ(void* context, uint32_t pending, eQeltInterruptSource source);
  static int ISRStatDMAIRQ(void* context, uint32_t pending, eQeltInterruptSource source);
  static int ISRPipeIRQ(void* context, uint32_t pending, eQeltInterruptSource source);

 protected:
  void Stopped() override;
  void MetaDataProcessConfigSIFRFrame(sProcessingFrameDescr* slot);
  void DecimationAndCropUpdate();

 private:
  /// Back to the constructed decimation, window, region and crop state.
  void ClearGeometry();
  const eQeltInterruptSource* InterruptSources() const;
  void CollectWindows(Statistic statistic);
  bool StatisticReady(Statistic statistic, const sMetaData& metadata) const;
  void Signal(Semaphore semaphore) const;
  /// A stored component region again, after a decimation or crop change.
  void ReprogramComponent(uint32_t component, const sBTRect& rect);
  void ReprogramShadingGrid();
  /// The decimation that the sensor's tuning asks for the frame, requested when it differs.
  void TunedDecimation(const sMetaData& meta);

  // Steps of the AF statistics configuration.
  /// The frame's sensor's AF tuning record; null without the tuning-parameter service.
  sAfStatsConfig* AFTuningRecord(const sMetaData& metadata) const;
  /// The gain (8.8) that chooses the filter bands.
  uint32_t AFGain(const sMetaData& metadata) const;
  void AFSumModes(const sAfStatsConfig& t);
  void AFFilterModes(const sAfStatsConfig& t);
  void AFClipThresholds(const sAfStatsConfig& t, const fe_stat_af::Inputs& in);
  void AFHorizontalFilter(const sAfStatsConfig& t);
  void AFBandPassFilters(const sAfStatsConfig& t, uint32_t gain);
  void AFIIRFilters(const sAfStatsConfig& t, uint32_t gain);

  uint32_t interruptHandles[kInterrupts] = {};
  sBTRect cropRecord[2] = {};
  sBTRect hostAFRect[q6isp::kAFWindows] = {};
};
