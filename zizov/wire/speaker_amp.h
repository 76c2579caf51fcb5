// The register map of the CS35L27 speaker amplifier as its driver and the board's model both see
// it. Registers are 32 bits wide at 32-bit addresses, both sent most significant byte first; the
// chip's 4 KB shared memory (its PAC program, then the memory-playback clip) is 1,024 words from
// kSharedMemory on.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace spu::speaker_amp {

inline constexpr uint32_t kDeviceIdRegister = 0x0000, kRevisionId = 0x0004, kSoftwareId = 0x0010,
                          kTestMode = 0x0060;
inline constexpr uint32_t kDeviceId = 0x35A270;
/// Silicon of this revision takes the workarounds instead of the calibration and PAC firmware.
inline constexpr uint32_t kEarlySiliconRevision = 0xA0;
inline constexpr base::Field kOtpRevision{.shift = 0, .width = 4};

/// The chip's test-mode entry and exit codes: each is two one-byte writes to kTestMode.
inline constexpr uint8_t kTestModeEntry[] = {0x55, 0xAA}, kTestModeExit[] = {0xCC, 0x33};

// The PAC, the chip's programmable audio processor.
inline constexpr uint32_t kPacControl1 = 0x0C00, kPacControl3 = 0x0C08;
inline constexpr base::Bit kPacEnable{0}, kPacReset{2}, kPacStall{1};
inline constexpr uint32_t kVpbrPacUpdateEnable = 0x19004, kVpbrPacThreshold = 0xE00600,
                          kPacRevision = 0xE08008;
/// Calibration status of the current monitor.
inline constexpr uint32_t kVpbrPacInt6 = 0x2824;
inline constexpr base::Bit kCalibrationComplete{27}, kCalibrationFailed{28};

// Global control.
inline constexpr uint32_t kGlobalEnable = 0x2000, kGlobalOverrides = 0x2004,
                          kGlobalBlockEnables = 0x2008, kGpiStandbyConfig = 0x202C,
                          kMpbTriggerControl1 = 0x2030, kMpbTriggerControl2 = 0x2034;
inline constexpr base::Bit kEnableBit{0}, kPlaybackOverride{5}, kStandbyGpiEnable{0},
    kGpiTriggerEnable{0}, kTrigger{0};
inline constexpr uint32_t kOtpTrimOptions = 0x2404;
inline constexpr base::Bit kStandbyHighImpedance{3};

/// Power blocks of kGlobalBlockEnables.
namespace block {
inline constexpr uint32_t kMemoryPlayback = 0x20, kClassG = 0x400, kCurrentLimit = 0x4000,
                          kTxSource24 = 0x100000, kTxSource25 = 0x200000, kTxSource34 = 0x400000,
                          kMultiDeviceSync = 0x10000000;
}

// Clocks, boost and protection.
inline constexpr uint32_t kRefClockPllConfig = 0x3000, kGlobalSampleRate = 0x3004;
inline constexpr uint32_t kRefClockMask = 0xFE7, kRefClockMclk12MHzOpenLoop = 0xE45;
inline constexpr base::Bit kPllOpenLoop{11};
inline constexpr uint32_t kSampleRateMask = 0x1F;
inline constexpr uint32_t kVbstRatioControl = 0x3800, kBoostCurrentLimit = 0x3804,
                          kClassGConfig = 0x3820, kClassGHeadroomConfig = 0x3824;
inline constexpr uint32_t kVbstRatioMask = 0x130, BST_IVP_LIM = 0x3F, kClassGMask = 0xFF3F,
                          kClassGHeadroomMask = 0x3F3F3F3F;
/// Early-silicon workaround registers.
inline constexpr uint32_t kWorkaround3874 = 0x3874, kWorkaround38A4 = 0x38A4,
                          kWorkaround38CC = 0x38CC, kWorkaround38EC = 0x38EC,
                          kWorkaround38F0 = 0x38F0, kEco6Workaround = 0x5C4C;
inline constexpr uint32_t kTempWarnVolumeSelect = 0x4000, kBrownOutConfig1 = 0x4010,
                          kBrownOutConfig2 = 0x4014, kNoiseGateConfig = 0x4404;
inline constexpr uint32_t kBrownOutMask1 = 0x1F1F1F, kBrownOutMask2 = 0x1F707FFF;
inline constexpr base::Bit kNoiseGateAmpSelect{17};

// The amplifier's input.
inline constexpr uint32_t kAmpPcmControl = 0x5000, kAmpPdmControl = 0x5400, kAmpGain = 0x5800,
                          kAmpPdmPcmConfig = 0x5C00;
inline constexpr uint32_t kAmpControlMask = 0x1177FF, kAmpGainMask = 0x1F1F;
/// AMP_PCM_CONTROL and AMP_PDM_CONTROL: the digital volume and the configuration's three fields.
namespace amp_control {
inline constexpr base::Field kVolume{.shift = 0, .width = 11}, kFirst{.shift = 12, .width = 3},
    kSecond{.shift = 16, .width = 1}, kThird{.shift = 20, .width = 1};
}
/// AMP_GAIN: the configuration's DRE gain and the PCM gain.
namespace amp_gain {
inline constexpr base::Field kDre{.shift = 0, .width = 8}, kPcm{.shift = 8, .width = 8};
}
inline constexpr base::Bit kPdmMode{0};

// The serial port (ASP).
inline constexpr uint32_t kAmpPcmRxSelect = 0x7000, kAspTxChannelSelect0 = 0x7020,
                          kAspChannelEnables = 0x7200, kAspClockControl = 0x7208,
                          kAspSdoutControl = 0x720C, kAspTxLocation0 = 0x7210,
                          kAspRxLocation = 0x7230, kAspTxChannelWidth = 0x7250,
                          kAspRxChannelWidth = 0x7258, kSyncTxRxEnables = 0x7400,
                          kSdoutPadControl = 0x7C18;
inline constexpr uint32_t kSourceMask = 0x7F, kAspClockMask = 0x751, kAspClockValue = 0x440,
                          kSdoutMask = 0x3, kSdoutHighImpedance = 3, kPadDriveMask = 0x6;
/// Speaker input sources.
inline constexpr uint32_t kSourceAspRx1 = 8, kSourceAspRx2 = 9;

// Memory playback.
inline constexpr uint32_t kMpbCount = 0x6800, kMpbSampleRate = 0x6804, kMpbSampleLocation = 0x6808,
                          kMpbSampleData = 0x680C;
inline constexpr base::Field kMpbCountField{.shift = 0, .width = 10};
inline constexpr base::Field kMpbRateCode{.shift = 2, .width = 5};
inline constexpr base::Field kMpbWidthCode{.shift = 0, .width = 3};
inline constexpr base::Field kMpbSamplesLessOne{.shift = 8, .width = 12};

inline constexpr uint32_t kVsenseFaultStatus = 0xE00404;
inline constexpr base::Bit kVsenseFault{0};

/// The shared memory: the PAC program from its start, the clip behind it.
inline constexpr uint32_t kSharedMemory = 0xE08000, kSharedMemoryWords = 1024;

}  // namespace spu::speaker_amp
