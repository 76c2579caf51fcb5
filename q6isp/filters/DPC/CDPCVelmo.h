// The defect-pixel correction filter of a camera channel: its command interface and the settings
// that the commands store. For every DPC statistics buffer of the channel the derived filter
// sends one buffer of raw-scale DPC settings on its output 0.
//
// Every operation posts a command to the filter's own task and waits until the task has run the
// handler, so the stored settings are written by that task alone. Algorithm control reads the
// static count and the low-light threshold from its own task without a lock: single words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/filters/DPC/dpc_commands.h"
#include "vrn/core/CFilter.h"

class CBuffer;

class CDPCVelmo : public CFilter {
 public:
  static constexpr size_t kStackSize = 5120;
  /// The filter's own table; a command keeps at most kOutputStaticEntries of it.
  static constexpr size_t kStaticTableSize = 600;

  CDPCVelmo(const char* name, CObject* parent, int priority, size_t channel);
  ~CDPCVelmo() override;

  // Each waits until the filter's task has stored the values; 0.
  int StaticDefectsTableSet(const uint32_t* table, uint32_t count);
  int CtrlValueOverride(int32_t value, bool enable);
  int MaxDynCountOverride(uint32_t value, bool enable);
  int DynThreshold0Override(uint16_t value0, uint16_t value1, uint16_t value2, uint16_t value3,
                            uint8_t planeMask);
  int DynThreshold1Override(uint16_t value0, uint16_t value1, uint16_t value2, uint16_t value3,
                            uint8_t planeMask);
  int DespThreshold0Override(uint16_t value0, uint16_t value1, uint16_t value2, uint16_t value3,
                             uint8_t planeMask);
  int DespThreshold1Override(uint16_t value0, uint16_t value1, uint16_t value2, uint16_t value3,
                             uint8_t planeMask);
  int MaxCornerOverride(uint8_t value0, uint8_t value1, uint8_t value2, uint8_t value3,
                        uint8_t planeMask);
  int MaxEdgeOverride(uint8_t value0, uint8_t value1, uint8_t value2, uint8_t value3,
                      uint8_t planeMask);
  int MaxCenterOverride(uint8_t value0, uint8_t value1, uint8_t value2, uint8_t value3,
                        uint8_t planeMask);
  int CorrectionModeSet(uint8_t mode);
  int LowLightLuxSet(uint16_t lux, bool flag);
  /// Property 1152 switches dynamic correction off while non-zero; other ids change nothing.
  int PropertyWrite(uint32_t id, uint32_t value);
  /// `value` keeps what it held for an id other than 1152.
  int PropertyRead(uint32_t id, uint32_t* value);

  uint32_t StaticCountGet() const { return staticCount; }
  uint16_t LowLightLuxGet() const { return lowLightLux; }
  size_t ChannelGet() const { return channel; }

 protected:
  /// A colour-plane override: bit p of the mask selects plane p.
  template <typename Value>
  struct PlaneOverride {
    Value value[4];
    uint8_t planeMask;
  };
  /// The last frame's values, for PerFrameParamsGet.
  struct FrameValues {
    uint32_t firstWord;
    uint16_t lux;
    uint16_t sensorMode;
    uint32_t integrationLines;
    uint32_t thirdExposure;
    uint16_t analogGain, digitalGain, ispGain;
  };
  /// The noise model's parameters and the curves of each gain breakpoint at the signal levels.
  struct NoiseCurves {
    static constexpr uint16_t kGains[4] = {256, 512, 1024, 2048};
    static constexpr uint16_t kLevels[5] = {0, 256, 512, 768, 1023};
    uint32_t parameters[4];
    uint16_t curve[4][5];
  };
  struct CoeffParamSets {
    uint8_t type0[2][64];
    uint8_t type1[2][64];
    uint8_t type2[64];
  };

  void Started() override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  int CmdProcessor(int code, size_t length, size_t replyLength, void* arguments) override;

  /// Turns one DPC statistics buffer into a settings buffer on output 0.
  virtual void DpcBufferProcessor(CBuffer* buffer) = 0;

  /// Keeps the values that PerFrameParamsGet answers.
  void FrameValuesStore(const FrameValues& values) { frameValues = values; }
  std::span<const uint32_t> StaticEntries() const { return {staticTable, staticCount}; }
  bool IsDPCOff() const { return dpcOffProperty != 0; }
  int32_t FrameNumberGet() const { return frameNumber; }
  void FrameNumberSet(int32_t number) { frameNumber = number; }

 private:
  using Handler = void (CDPCVelmo::*)(size_t length, void* record);
  static const Handler kHandlers[dpc::kLastCode + 1];

  template <typename Record>
  int Post(int code, Record& record);
  template <typename Value>
  int PostPlaneOverride(int code, const Value (&values)[4], uint8_t planeMask);

  void CmdCaptureInfoSet(size_t length, void* record);
  void CmdCaptureInfoGet(size_t length, void* record);
  void CmdStaticDefectsTableSet(size_t length, void* record);
  void CmdLux2KnobTableSet(size_t length, void* record);
  void CmdKnob2SettingsTableSet(size_t length, void* record);
  void CmdPerFrameParamsGet(size_t length, void* record);
  void CmdCtrlValueOverride(size_t length, void* record);
  void CmdMaxDynCountOverride(size_t length, void* record);
  void CmdDynThreshold0Override(size_t length, void* record);
  void CmdDynThreshold1Override(size_t length, void* record);
  void CmdDespThreshold0Override(size_t length, void* record);
  void CmdDespThreshold1Override(size_t length, void* record);
  void CmdMaxCornerOverride(size_t length, void* record);
  void CmdMaxEdgeOverride(size_t length, void* record);
  void CmdMaxCenterOverride(size_t length, void* record);
  void CmdSensorNoiseModelParamSet(size_t length, void* record);
  void CmdCorrectionModeSet(size_t length, void* record);
  void CmdCoeffParamSet(size_t length, void* record);
  void CmdGainCapSet(size_t length, void* record);
  void CmdLowLightLuxSet(size_t length, void* record);
  void CmdPropertyWrite(size_t length, void* record);
  void CmdPropertyRead(size_t length, void* record);

  const size_t channel;
  uint32_t staticTable[kStaticTableSize] = {};
  uint32_t staticCount = 0;
  int32_t frameNumber = -1;
  FrameValues frameValues = {};

  uint8_t correctionMode = 1;
  dpc::ValueOverride<int32_t> ctrlValue = {};
  dpc::ValueOverride<uint32_t> maxDynCount = {};
  PlaneOverride<uint16_t> dynThreshold0 = {}, dynThreshold1 = {};
  PlaneOverride<uint16_t> despThreshold0 = {}, despThreshold1 = {};
  PlaneOverride<uint8_t> maxCorner = {}, maxEdge = {}, maxCenter = {};
  uint8_t lux2KnobTable[36] = {};
  uint8_t knob2SettingsTable[36] = {};
  NoiseCurves noise = {};
  CoeffParamSets coeffParams = {};
  uint16_t gainCap[2] = {2048, 512};
  uint16_t lowLightLux = 5;
  uint8_t lowLightFlag = 0;
  uint32_t captureInfo[2] = {};
  uint8_t dpcOffProperty = 0;
};
