// The CS35L27 boosted speaker amplifier's driver: the chip's bring-up (identity, early-silicon
// workarounds or current-monitor calibration and PAC firmware, power blocks, Class-G boost,
// brown-out prevention, noise gate, multi-device sync, sample rate, gains, serial-port layout and
// reference clock), the mapping of amplifier states to the global enable, the configuration
// records, the register dump, and the memory playback of a short clip from the chip's 4 KB memory.
//
// The configuration records are the board's and are held by pointer, never copied.
#pragma once

#include "base/wire.h"
#include "zizov/audio/amp/AmpBase.h"
#include "zizov/audio/amp/CS35L27Firmware.h"
#include "zizov/audio/core/Resource.h"

namespace audio {

enum class CS35L27AmpConfigID : uint32_t {
  BaseAmpConfig = 0,
  ClassGConfig = 1,
  VpbrConfig = 2,
  MemoryPlaybackClip = 3,
};

struct CS35L27AmpConfig {
  struct TxChannel {
    uint8_t mTxChannelSource;  ///< 0: the channel is off.
    uint8_t mTxChannelLocation;
  };
  struct RxChannel {
    uint8_t mRxChannelLocation;
  };
  base::Le<uint32_t> identifier;
  uint8_t mDefaultAudioInputSource;  ///< Bit 0: PDM (1) or PCM (0).
  uint8_t pcmAnalogGain;             ///< Default of property 212.
  base::Le<uint16_t> pcmVolume;      ///< Default of property 213.
  uint8_t pcmControl[3];
  uint8_t dreGain;
  base::Le<uint16_t> pdmVolume;
  uint8_t pdmControl[3];
  uint8_t multiDeviceSync;  ///< Bit 0 the sync block; bits 1-4 its TX/RX enables.
  uint8_t rxSlotWidth;      ///< Bits.
  uint8_t txSlotWidth;
  RxChannel mRxChannelConfig[2];
  TxChannel mTxChannelConfig[6];
  uint8_t tempWarnVolumeSelect;
};
static_assert(sizeof(CS35L27AmpConfig) == 35 && offsetof(CS35L27AmpConfig, multiDeviceSync) == 17 &&
              offsetof(CS35L27AmpConfig, mTxChannelConfig) == 22);

struct CS35L27AmpClassGConfig {
  base::Le<uint32_t> identifier;
  uint8_t a, b, c, d;
};
static_assert(sizeof(CS35L27AmpClassGConfig) == 8);

struct CS35L27AmpVpbrConfig {
  base::Le<uint32_t> identifier;
  base::Le<uint16_t> threshold;
  uint8_t thresholdHigh;
  uint8_t fields[6];  ///< Bytes 7 to 12.
};
static_assert(sizeof(CS35L27AmpVpbrConfig) == 13);

/// One row of the register dump: a range of consecutive registers.
struct AmpRegisterRange {
  uint32_t start;
  uint32_t words;
};

class CS35L27Amp : public VelmoAOPAudioAmpBase {
 public:
  CS35L27Amp(FourCC identifier, VelmoAOPAudioPropertyTable& table, uint32_t busNumber);

  Status init(AudioGraphProvider* provider, RunLoop* runLoop) override;
  Status start() override;
  Status setAmpConfig(uint32_t id, uint32_t size, const void* data) override;
  Status enableHardware();

 protected:
  Status _setProperty(uint32_t id, const void* data, size_t size) override;
  Status _readRegister(const void* address, size_t addressSize, void* out, size_t size) override;
  Status _writeRegister(const void* address, size_t addressSize, const void* data,
                        size_t size) override;
  Status _setAmpStateInternal(uint16_t state) override;
  /// Records the state; a change between off and on also switches the amplifier.
  Status _updateSpeakerAmpState(uint16_t state);
  /// Switches the amplifier on or off for the step from the current state to the new one.
  Status _updateSpeakerAmpStateForDevice(uint16_t inNewAmpState, uint16_t inCurrentAmpState);
  Status _getRegisterDump(void* out, size_t size) override;
  size_t registerDumpSize() const override;

  // Memory playback (CS35L27MemoryPlayback.cpp).
  Status _configureGPIMemoryPlayback(const VelmoAOPAudioPCMResource* inPCMResource,
                                     bool configureOnly);
  Status _enableGPIMemoryPlayback();
  uint32_t mpbStartWord() const { return mMpbStartWord; }

  // Register access of the driver's own steps: a failure is logged with the register.
  Status read(uint32_t address, uint32_t* out);
  Status write(uint32_t address, uint32_t value, bool verify = true);
  Status maskWrite(uint32_t address, uint32_t mask, uint32_t value, bool verify = true);
  Status writeWords(uint32_t address, const uint32_t* words, uint32_t count, bool verify);

 private:
  // Bring-up (CS35L27Configure.cpp).
  Status _ping();
  Status _configureAmp();
  Status _applyPowerUpWorkArounds();
  Status _applyEarlySiliconWorkArounds();
  Status _writeTestModeCode(const uint8_t (&code)[2]);
  Status _configureDefaultPowerBlockEnables();
  Status _configureBoostConverter();
  Status _configureClassG();
  Status _configureVPBrownOutPrevention();
  Status _configureNoiseGateControls();
  Status _configureMDSyncControls();
  Status _updateSampleRate();
  Status _configurePcmAndPdmControls();
  Status _configureASPBus();
  Status _configureASPChannelWidths();
  Status _selectSpeakerInputSource(uint32_t source);
  Status _enableSpeakerInputSource(uint32_t source, bool enable);
  Status _enableAmpInputMonitoring(bool enable);
  Status _configureInputRefClock();
  /// Closes (`enable`) or opens the reference clock's PLL loop.
  Status _enableClosedLoopPLL(bool enable);
  Status _enablePowerBlock(uint32_t bits, bool enable);
  Status _applyPowerBlockEnables(uint32_t enables);
  Status _enableDevice(bool globalEnable);
  void _reportAmpVSenseFault();

  // PAC firmware and the playback trigger (CS35L27MemoryPlayback.cpp).
  Status _calibrateAndLoadFirmware();
  Status _calibrateIMON();
  Status _loadPACFirmware(const PACFirmwareSection* inFirmwareSections,
                          uint32_t inFirmwareSectionCount);
  Status _enablePAC(bool enable, bool reset = true);
  Status _configPACFirmware();
  Status _triggerMemoryPlayback();
  Status _writeClip(const VelmoAOPAudioPCMResource& resource, uint32_t bytesPerSample);

  Status _setPlayCount(const void* data, size_t size);

  uint32_t mSpeakerInputSource = 0;
  uint32_t mMpbStartWord = 0;
  uint32_t lastBlockEnables_ = 0;
  uint32_t mPendingPowerBlockEnables = 0;
  uint8_t configured_ = 0;
  uint8_t mMemoryPlaybackEnabled = 0;
  uint8_t deviceEnabled_ = 0;
  const CS35L27AmpConfig* mAmpConfig = nullptr;
  const CS35L27AmpClassGConfig* classGConfig_ = nullptr;
  const CS35L27AmpVpbrConfig* vpbrConfig_ = nullptr;
  const AmpRegisterRange* dumpTable_ = nullptr;
  uint32_t dumpRows_ = 0;
  uint32_t mCurrentFW = 0xFFFFFFFF;
  uint8_t thresholdWritten_ = 0;
  uint32_t busNumber_;
  uint16_t mCurrentSpeakerState = amp_state::kOff;
};

}  // namespace audio
