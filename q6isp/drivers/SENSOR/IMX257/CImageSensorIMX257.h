// The IMX257 bring-up driver: a sensor whose image leaves over an LPDP link, configured whole by
// FullLinkTraining (microcontroller firmware, sensor and transmitter set-up, the receiver's
// DPCD over the auxiliary channel, link rate and lane count, the training patterns). Frame timing
// and exposure do nothing.
#pragma once

#include <cstdint>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/SENSOR/LpdpCommon/sensor_registers.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"

class CImageSensorIMX257 : public CImageSensor {
 public:
  static constexpr uint32_t kNvmBytes = 2048;

  /// One entry of the video-dimension table.
  struct VideoDimension {
    uint16_t horizontal, vertical;
    uint32_t lineWord, frameWord;
  };
  static_assert(sizeof(VideoDimension) == 12);

  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char position,
                                  unsigned long powerDeviceId);
  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char position);

  CImageSensorIMX257(const char* name, CObject* parent, CSMBusController* controller,
                     const sSensorModuleDeviceData* module);
  ~CImageSensorIMX257() override;

  using CImageSensor::AnalogGainUpdate;
  using CImageSensor::DigitalGainUpdate;
  using CImageSensor::ExposureUpdate;
  using CImageSensor::ExposureWithTotalVUpdate;
  using CImageSensor::StreamingStart;
  using CImageSensor::TotalVSizeSet;

  uint32_t IDGet() const override;
  uint32_t Reset() override;
  uint32_t Standby(bool enter) override;
  uint32_t InitSettingsSet(unsigned int settings) override;
  uint32_t FullLinkTraining() override;
  void NVMDataLoadFromSensor(unsigned int offset, unsigned int length) override;
  uint32_t ModuleInfoGet() override;
  uint32_t ConfigSet(unsigned long config) override;
  void ConfigUpdate(unsigned long config) override;
  const sCImageSensorConfig* ConfigGet(unsigned long config) const override;
  uint32_t MipiFreqConfigSet(unsigned long index) override;
  uint32_t MipiFreqGet(unsigned long index) override;
  uint32_t PixFreqGet(unsigned long index) override;
  uint32_t FrameRateSet(unsigned short rate) override;
  uint32_t AnalogGainUpdate(uBTColorEntry16 gain) override;
  uint32_t DigitalGainUpdate(uBTColorEntry16 gain) override;
  uint32_t ExposureUpdate(unsigned int exposure) override;
  uint32_t ExposureWithTotalVUpdate(unsigned int totalV, unsigned int exposure) override;
  uint32_t StreamingStart() override;
  uint32_t StreamingStop() override;
  void ContextSwitchStreamingSuspend() override;
  void ContextSwitchStreamingResume() override;
  uint32_t OutputSizeSet(unsigned short width, unsigned short height) override;
  uint32_t StartPositionSet(unsigned short x, unsigned short y) override;
  uint32_t TotalVSizeSet(unsigned int lines) override;
  void TestPatternSet(unsigned int pattern, bool enable) override;
  void FlashOutRequest(bool on) override;
  void InputClockSet(unsigned int hz) override;
  float SensorTemperatureReadGet() override;
  uint32_t InfoGet(sCImageSensorInfo* info) const override;
  uint32_t LatchPointLineCountGet(eImageSensorUpdateType type) override;
  const sCImageSensorConfig* ContextSensorConfigGet(
      unsigned int config, eContextSwitchConfiguration context) const override;
  void ContextSwitch(unsigned int config) override;
  uint32_t SensorAnalogGainQuery(unsigned short& gain) override;
  void PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                           unsigned short* size) override;
  void PerModuleLSCGet(unsigned char* valid, unsigned char* grid, float* x, float* y) override;
  uint32_t BLCUpdateSuspend() override;
  uint32_t BLCUpdateResume() override;
  uint32_t IsContextSwitchRequired(eContextSwitchConfiguration from, eContextSwitchConfiguration to,
                                   eContextSwitchConfiguration* next) const override;
  void UpdateHdrWB(unsigned short first, unsigned short second) override;
  uint32_t IsHDRConfiguration(unsigned int config) override;
  uint32_t IsPhotoConfiguration(unsigned int config) const override;
  uint32_t HDRConfigGet(unsigned int config, unsigned int, sSensorHDRInfo* info) override;
  void HDRConfigUpdate(unsigned int config) override;
  uint32_t SetBinningMode(eImageSensorBinningType mode) override;
  void BinningModeSupportGet(unsigned int config, unsigned int* supported) override;
  uint32_t getSensorSerialNumString() override;
  uint32_t OisCalDataGet(q6isp::sOisCalData* record) override;
  void SidebandDisable(unsigned int disable) override;
  uint32_t GetEmbDataHdrSize(unsigned int config) override;
  int CreateNewConfig(unsigned char, unsigned short, unsigned short, unsigned short,
                      unsigned short) override;
  uint32_t InterfaceType() const override;

  // The bring-up sequence's own steps.
  void FWUpgrade();
  void imx257v_setup_video_dimension(unsigned int entry);
  void imx257v_set_frame_timing_0();
  void imx257v_main_link_setup_sensor_streaming();
  int imx257v_aux_read(uint32_t dpcdAddress, uint8_t length, uint8_t* data);
  int imx257v_aux_write(uint32_t dpcdAddress, uint8_t length, const uint8_t* data);
  int imx257v_aux_read_link_training_status(bool print);
  void imx257v_setup_test_pattern(uint8_t pattern);

  uint32_t SidebandDisableGet() const { return sidebandDisable; }

 private:
  /// Whether the channel reports ready; prints the bracketing lines.
  bool AuxReady();
  /// Reads the ready flag until it sets, at most the bound of polls.
  void AuxWaitDone();
  void AccessAndTransmitter();
  void LinkTiming();
  void MainLinkFinish();
  void ReadCapabilities();
  void SetupLinkRate();

  SensorRegisters regs{busController, i2cAddress};
  uint8_t ownStreaming = 0;
  uint32_t sidebandDisable = 0;
};
