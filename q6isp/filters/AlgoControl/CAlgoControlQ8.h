// Algorithm control of this generation. Per frame it routes: the frame history's ten-buffer message
// on in 1.6 becomes one message on out 0.1 to the video flow with the raw frame, its metadata and
// the host metadata and a fresh frame record; the flows' algorithm-data carriers on in 0.4 and 0.5
// are emptied and given back. Before a frame goes on, its back-end set-up runs: the lens-shading
// record of the frame before programs the shading block and goes back to the lens-shading filter
// with this frame's metadata, the defect-pixel settings are computed when the defect-pixel filter
// gave none, and the stabilisation driver runs. At channel start it sets both flows up and starts
// them; at channel stop it stops them and gives the request index back.
//
// Pins of a channel (input port.pin, output 0.pin):
//   in 1.6 frames; in 0.4, 0.5 carriers; in 1.4 lens-shading records; the other inputs are
//   released as they come. Out 0.1 frames to the video flow, out 0.2 defect-pixel statistics,
//   out 0.8 (no pipe of the graph's) frames to the lens-shading filter. Nothing is posted on the
//   other outputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/AlgoControl/flow_commands.h"
#include "q6isp/filters/DPC/dpc_records.h"
#include "q6isp/wire/frame_extra_info.h"

class CBuffer;
class CDistDrv;
class CImageSensor;
class CVisCtrlDrv;
class CISPBESProcDrvQ8;
class CISPCLRProcDrvQ8;
class CISPFEStatsDrvQ8;
class CISPFuseProcDrvQ8;
class CISPRawProcDrvQ8;
class CISPVisionStatsDrvQ8;
class CISPLogicalFDDMAQ8;
class CIspEngineClient;
class CIspEngineClientQ8;
namespace q6isp {
struct sMetaData;
namespace wire {
struct sLensShadingMeta;
}
}  // namespace q6isp

/// Where things arrive and leave: (port, pin) of a channel.
namespace algo_pin {
struct Pin {
  size_t port;
  size_t pin;
};
inline constexpr Pin kInFrame{1, 6};          ///< "ChronelOut".
inline constexpr Pin kInVideoCarrier{0, 4};   ///< "VFlowAlgDataOut".
inline constexpr Pin kInStillCarrier{0, 5};   ///< "SFlowAlgDataOut".
inline constexpr Pin kInLensShading{1, 4};    ///< The lens-shading filter's output records.
inline constexpr Pin kInDpcSettings{1, 2};    ///< "dpcSettingsOut".
inline constexpr size_t kOutVideoFlow = 1;    ///< "AlgoOutVFlow".
inline constexpr size_t kOutDpcStat = 2;      ///< "AlgoOutDPCStat".
inline constexpr size_t kOutLensShading = 8;  ///< To the lens-shading filter's input 0.
}  // namespace algo_pin

/// The buffers of a frame message, in the frame history's order; the flow's message has 14 slots
/// of which the first three carry these.
namespace frame_slot {
inline constexpr size_t kRaw = 0, kMetaData = 1, kHostMetaData = 2;
inline constexpr size_t kHistory = 10;        ///< Slots of the frame history's message.
inline constexpr size_t kFlow = 14;           ///< Slots of the message to the flow.
inline constexpr size_t kCarrier = 15;        ///< References a carrier's data area holds.
inline constexpr size_t kCarrierDpcStat = 2;  ///< The defect-pixel statistics buffer.
}  // namespace frame_slot

class CAlgoControlQ8 : public CAlgoControl {
 public:
  /// The frames whose defect-pixel inputs are kept until their carrier returns.
  static constexpr size_t kFramesInFlight = 8;
  /// Property 2050: the stabilisation driver's enable (bit 0) and dump (bit 1) flags.
  static constexpr unsigned int kVisControlProperty = 2050;

  CAlgoControlQ8(const char* name, CObject* parent, int priority, unsigned int queueDepth,
                 unsigned long channelCount);
  ~CAlgoControlQ8() override;

  /// The super-wide camera's sensor, for its distortion calibration.
  void SetSWideDistCalFromSensor(CImageSensor* sensor);
  /// The distortion-correction driver the graph hands over; null for none.
  void DistortionDriverSet(CDistDrv* driver);

  /// Fills the record at byte 16,384 of the carrier's defect-pixel statistics buffer from the
  /// frame's metadata and sends the buffer to the defect-pixel filter's input 0.
  void DPCStatProcess(unsigned long channel, CBuffer* statistics, uint32_t frameNumber);
  /// The defect-pixel settings of a frame without an output of the defect-pixel filter, computed
  /// through the channel's filter instance.
  void PDCSetup(unsigned long channel, const q6isp::sMetaData& metaData);
  /// Creates the channel's block drivers on the engine client's register shadow.
  void CreateHWDriver(unsigned long channel);

  // What the tests and the debug agent read.
  CDistDrv* DistortionDriverGet() const { return distortionDriver_; }
  CImageSensor* SWideSensorGet() const { return swideSensor_; }
  CVisCtrlDrv* VisCtrlDrvGet(unsigned long channel) const;
  const sRawProcDPCQ4Settings* PDCSettingsGet(unsigned long channel) const;
  /// The channel's raw processing driver, whose shading block the lens-shading records program.
  CISPRawProcDrvQ8* RawProcDrvGet(unsigned long channel) const;
  /// The engine client whose register shadow the channel's block drivers program; null without.
  const CIspEngineClient* HwDriversClientGet(unsigned long channel) const;
  /// Whether the channel's flows were set up and started.
  bool FlowsStartedGet(unsigned long channel) const;

  int Info() const override;

 protected:
  // The framework's hooks.
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  void ChannelStarted(size_t channel) override;
  void ChannelStopped(size_t channel) override;
  int ActionProcess(algo_command::Code code, sAlgoRequest& request) override;

 private:
  struct ChannelQ8;
  struct HwDrivers;

  // Frame routing (frame_routing.cpp).
  void FrameProcess(size_t channel, std::span<CBuffer*> buffers, std::span<std::byte> extra);
  void CarrierProcess(size_t channel, std::span<CBuffer*> buffers, std::span<std::byte> extra);
  static q6isp::wire::sFrameExtraInfo FreshFrameRecord(const q6isp::wire::sFrameExtraInfo& from);
  static void ReleaseAll(std::span<CBuffer*> buffers);

  // Per-frame back-end set-up (back_end_setup.cpp).
  void BackEndSetup(size_t channel, std::span<CBuffer*> buffers, const q6isp::sMetaData& metaData);
  void LensShadingRecordTake(size_t channel, CBuffer* record);
  void LensShadingRoundTrip(size_t channel, CBuffer* metaData);
  void LensShadingProgram(size_t channel, const q6isp::wire::sLensShadingMeta& record);
  void DpcSettingsTake(size_t channel, std::span<CBuffer*> buffers);
  void DpcInputsKeep(size_t channel, const q6isp::sMetaData& metaData);
  void VisControlProcess(size_t channel, std::span<CBuffer*> buffers,
                         const q6isp::sMetaData& metaData);

  // Flow set-up (flow_setup.cpp).
  void FlowsSetUp(size_t channel);
  void FlowsStop(size_t channel);
  static void ReturnRequestIndex(ChannelQ8& q8);
  sFlowBaseSetupInfo SetupInfoFor(size_t channel) const;
  void FirstFrameInput(size_t channel, const q6isp::sMetaData& metaData);

  // Stabilisation and distortion (vis_control.cpp).
  void VisControlCreate(size_t channel);
  void VisControlChannelStart(size_t channel);
  void VisControlProperty(size_t channel, uint32_t value);
  void DepthDistortionTables(size_t channel);

  void HwDriversDelete(size_t channel);
  ChannelQ8& Q8Of(size_t channel) const;

  ChannelQ8* q8_ = nullptr;
  CDistDrv* distortionDriver_ = nullptr;
  CImageSensor* swideSensor_ = nullptr;
};
