// Doubles of what the depth sequencer drives: the depth sensor records every bank, global, shift,
// bank-context and timing call; the laser records its intensities; the filter face is plain
// fields; the log is kept as text. Everything runs in the test thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/bases/CTOFSensor.h"
#include "q6isp/drivers/NVMParser/CNVStorage.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/filters/IC/tof/CTofSequencer.h"
#include "q6isp/filters/IC/tof/tof_host.h"
#include "q6isp/wire/tof_frames.h"

namespace tof_test {

/// The log lines printed since the last Clear.
std::string& Log();
/// Makes another task hold the sequence lock (the first the sequencer creates) or the runtime one.
void HoldLock(int which, bool held);

// The scalar fields are answers a test sets before it drives the sequencer; the vectors and
// counters are what it reads afterwards. The inline recorders append and do not clear, so a test
// that wants the calls of one step empties the vector first, as Play does with `banks`.
class TofSensorDouble final : public CTOFSensor {
 public:
  // Both members are held by value, so an entry can still be read after the sequencer has reused
  // or freed the structs it passed. The bank bytes are in sensor order: tests read TP big-endian
  // at byte 1592.
  struct BankWrite {
    sCIspTofBankCommandParams params;
    sCIspTofBankConfig bank;  ///< As the sensor got it.
  };
  // The shift keeps its coordinates as unsigned bytes, so a move of -1 shows up here as 255.
  struct ShiftWrite {
    uint8_t bank;
    sCIspTofBankXyShiftParams shift;
    uint32_t frameNumber;
    uint32_t flags;
  };
  struct GlobalWrite {
    sCIspTofGlobalConfig global;
    uint32_t mask;
  };

  TofSensorDouble();

  uint32_t TofBankConfigSet(const sCIspTofBankCommandParams* command, bool* changed,
                            const sCIspTofBankConfig* config) override;
  // The engineering-sample test looks for its write in `banks`, the same vector the current layout
  // uses, and reads TP at byte 1592 there.
  uint32_t TofBankConfigSet(const sCIspTofBankCommandParams* command, bool* changed,
                            const sCIspTofBankConfigES1* config) override;
  uint32_t TofBankXyShiftSet(const sCIspTofBankCommandParams* command, bool* changed,
                             const sCIspTofBankXyShiftParams* shift, const unsigned char* data,
                             unsigned int frameNumber, unsigned int flags,
                             sCIspTofOffsetFrameInternal* offsetFrame) override;
  uint32_t TofGlobalConfigSet(const sCIspTofGlobalConfig* config, bool* changed,
                              unsigned int mask) override;
  uint32_t TofGlobalConfigSet(const sCIspTofGlobalConfigES1* config, bool* changed,
                              unsigned int mask) override;
  uint32_t TofTbcSeqSet(const sCIspTofTransmitterBankContext* sequence) override;
  uint32_t TofTbcConfigSet(unsigned char mode, unsigned char b) override;
  uint32_t TofI2CCutoffDetectionVerify() override { return 0; }
  // Records both edges of a pause in call order, so {true, false} means one pause that was opened
  // and closed again.
  void TofPauseStreaming(bool pause) override { pauses.push_back(pause); }
  uint32_t TofCalDataGet(sTofCalData* record) override;
  uint32_t TofSetExternalNVM(void* nvm) override;
  void TofPllVtMpySet(unsigned short multiplier, bool streaming) override;
  uint32_t TofReservedGet() override { return pll; }
  void TofSetFakeFSyncBlanking(unsigned int blanking) override { blankings.push_back(blanking); }
  uint32_t TriggerManualSync() override;
  uint32_t IsStreamingGet() override { return streaming; }
  // Setter and getter share one field, so a mode the sequencer sets is the mode it reads back, and
  // a test can preset it directly.
  void SetSyncMode(eImageSensorMultiSync mode) override { syncMode = mode; }
  eImageSensorMultiSync SyncModeGet() override { return syncMode; }
  uint32_t ModuleRecordWordGet() override { return layout; }
  uint64_t SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) override;

  // The image sensor's own slots, unused by the sequencer.
  uint32_t InitSettingsSet(unsigned int) override { return 0; }
  uint32_t ModuleInfoGet() override { return 0; }
  uint32_t ConfigSet(unsigned long) override { return 0; }
  // Answers null whatever the index, so code under test that came to read the sensor configuration
  // would need a real record here first.
  const sCImageSensorConfig* ConfigGet(unsigned long) const override { return nullptr; }
  uint32_t FrameRateSet(unsigned short) override { return 0; }
  uint32_t AnalogGainUpdate(uBTColorEntry16) override { return 0; }
  uint32_t DigitalGainUpdate(uBTColorEntry16) override { return 0; }
  uint32_t ExposureUpdate(unsigned int) override { return 0; }
  uint32_t ExposureWithTotalVUpdate(unsigned int, unsigned int) override { return 0; }
  uint32_t StreamingStart() override { return 0; }
  uint32_t StreamingStop() override { return 0; }
  uint32_t OutputSizeSet(unsigned short, unsigned short) override { return 0; }
  uint32_t StartPositionSet(unsigned short, unsigned short) override { return 0; }
  uint32_t TotalVSizeSet(unsigned int) override { return 0; }
  uint32_t InfoGet(sCImageSensorInfo*) const override { return 0; }
  uint32_t LatchPointLineCountGet(eImageSensorUpdateType) override { return 0; }
  uint32_t SensorAnalogGainQuery(unsigned short&) override { return 0; }
  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 0; }

  // Tests set this to 1 before they create a sequence when they expect its first frames to be
  // written at once, or before they add a frame that should become a runtime update.
  uint32_t streaming = 0;
  uint32_t layout = 1;  ///< ModuleRecordWordGet: 0 engineering sample.
  uint16_t pll = 96;
  eImageSensorMultiSync syncMode = kSyncFreeRunning;
  bool reportChange = true;
  uint32_t failBankWrites = 0;  ///< Non-zero: TofBankConfigSet answers it.
  uint64_t dnlIndex = 0;        ///< SpecialFn(11).
  uint64_t dnlActive = 0;       ///< SpecialFn(7).
  // Takes effect when the sequencer initialises, so a test that changes it has to run
  // TofFrameSeqInit again. Layout 64 with scale 1.25 makes the sequencer use the frame's laser
  // intensity and pass 1.25 to the laser.
  sTofCalData calData{};
  // A plain pointer without ownership. The start-up test reads byte 255 through it after
  // initialisation, so the memory behind it has to outlive the call that handed it over.
  void* nvm = nullptr;
  std::vector<BankWrite> banks;
  std::vector<ShiftWrite> shifts;
  std::vector<GlobalWrite> globals;
  std::vector<sCIspTofTransmitterBankContext> contexts;
  // Byte 0 of an entry is the bank-context mode. The number of entries matters too: one more entry
  // is how a test sees that bank counting was restarted.
  std::vector<std::array<uint8_t, 2>> tbcModes;
  std::vector<bool> pauses;
  std::vector<std::pair<uint16_t, bool>> pllSets;
  std::vector<uint32_t> blankings;
  uint32_t manualSyncs = 0;
  std::vector<std::array<uint64_t, 3>> specialCalls;  ///< {function, a, b}.
};

// Keeps the laser's calls in the order they came. Setup can already add to `settings`, so a test
// that checks the whole list clears it just before playback.
class LaserDouble final : public CStrobeDriver {
 public:
  LaserDouble();
  void PowerOff() override {}
  void SetStrobe(unsigned int) override {}
  uint32_t DurationGet(unsigned int*, unsigned int*) override { return 0; }
  uint32_t Reset() override;
  uint32_t Standby(bool enter) override;
  void LEDTorchControl(unsigned int on) override { torch.push_back(on); }
  // Both arguments are ignored and the byte behind the pointer is left as it was; a caller learns
  // nothing beyond the returned word.
  uint32_t ProjectorState(bool, unsigned char*) override { return state; }
  uint32_t ProjectorTemperatureReadGet(sProjectorTemperature* record) override;
  uint32_t TofSetLaserIntensity(unsigned short intensity) override;
  uint32_t TofGetLaserIntensity(unsigned short* intensity) override;
  uint32_t TofSetLaserIntensityScale(float scale) override;
  uint32_t TofSetBankLaserIntensity(unsigned char bank) override;
  uint32_t MiscOutputParamGet(eProjectorOutputParam, float* value) override;

  /// Each laser setting: a bank's stored intensity (bank, -1) or a value (-1, value).
  std::vector<std::pair<int, int>> settings;
  // The intensity the laser reports when asked, as opposed to the one it was told to use. The
  // metadata test sets 77 and finds 77 in the global configuration of the completed frame's
  // section.
  uint16_t readBack = 0;
  uint32_t state = 3;
  std::vector<bool> standbys;
  uint32_t resets = 0;
  std::vector<unsigned> torch;
  float scale = 0;
  float outputParam = 0;
  // Fractions are allowed: the projector section stores these times 32 as integers, so 41.5
  // becomes 1328 and -2.25 becomes -72.
  float temperatures[2] = {};
  uint8_t temperatureStatus = 0;
};

// A calibration memory with a single bank, numbered 0. Its size is fixed at construction and is
// what NVMDataSizeGet reports.
class StorageDouble final : public CNVStorage {
 public:
  explicit StorageDouble(uint32_t size);
  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 0; }
  uint32_t Read(int offset, uint8_t* buffer, uint32_t length) override;
  uint32_t Write(int, const uint8_t*, uint32_t) override { return 0; }
  uint32_t SetBank(uint32_t) override { return 1; }
  uint32_t GetCurrentBank() override { return 0; }
  uint32_t GetBankCount() override { return 1; }
  uint32_t NVMDataSizeGet() override { return size_; }

 private:
  uint32_t size_;
};

/// The filter's face over plain fields.
class HostDouble final : public q6isp::tof::TofHost {
 public:
  const char* Name() const override { return "ICTof"; }
  int DebugLevel() const override { return 20; }
  uint32_t TraceFlags() const override { return trace; }
  // Bits accumulate and nothing here clears them, so `errorWord` holds the union of all errors
  // raised since the host was built.
  void RaiseErrorBits(uint32_t bits) override { errorWord |= bits; }
  void SetFrameRateWords(uint32_t rate, uint32_t count) override {
    frameRate = rate;
    frameCount = count;
  }
  void SetSequenceActive(bool active) override { sequenceActive = active; }
  bool SequenceActive() const override { return sequenceActive; }
  uint32_t BiasDebugWord() const override { return biasDebug; }
  void SetBiasDebugWord(uint32_t word) override { biasDebug = word; }
  CTOFSensor* TofSensor() override { return sensor; }
  CStrobeDriver* Laser() override { return laser; }
  uint32_t LaserType() const override { return 12; }
  CNVStorage* CalibrationStorage() override { return storage; }
  // Each request is appended, so repeated settings of one output stay visible in their order
  // instead of overwriting each other.
  void PowerOutputSet(ePowerOutputSrc output, float value) override {
    outputs.emplace_back(output, value);
  }
  CISPTimer* IspTimer(bool) override { return timer; }
  uint32_t FrameStartCount() const override { return frameStarts; }
  uint8_t SensorTemperatureByte() const override { return temperatureByte; }
  q6isp::tof::FrameMetadata FrameMetadataGet() override;
  std::byte* HostMetadataSection(uint32_t section) override;
  void RetrainLinkReceiver() override { ++retrains; }
  // Returns at once and does not advance `now`, so tests run without real delays and the time code
  // moves when a test assigns it.
  void DelayMs(uint32_t) override {}
  uint64_t TimeCode() const override { return now; }
  void SignalTimerEvent() override { ++timerSignals; }

  /// A sensor metadata record that reports `frameNumber`, temperature `code` and raw bias `raw`.
  void MetadataSet(uint16_t frameNumber, uint8_t code, uint16_t raw);

  // These pointers are not owned. A test may swap in its own double and initialise again; that
  // double must outlive the rig, which is why such a test declares it before the rig.
  TofSensorDouble* sensor = nullptr;
  LaserDouble* laser = nullptr;
  StorageDouble* storage = nullptr;
  std::vector<std::pair<uint32_t, float>> outputs;  ///< Power-supply outputs: {source, value}.
  CISPTimer* timer = nullptr;
  uint32_t trace = 0;
  uint32_t errorWord = 0;
  uint32_t frameRate = 0;
  uint32_t frameCount = 0;
  bool sequenceActive = false;
  uint32_t biasDebug = 0;
  uint32_t frameStarts = 0;
  uint8_t temperatureByte = 0;
  uint32_t retrains = 0;
  uint64_t now = 0;
  uint32_t timerSignals = 0;
  bool withMetadata = false;
  // The sequencer writes into this buffer as well as reading it: the self-test case expects the
  // sensor temperature byte at index 8 after a frame is done.
  std::vector<std::byte> metadata;
  q6isp::tof::sTofMetaSection section{};
  // Tests copy the words out with memcpy instead of casting the pointer, because a byte array
  // promises no alignment for 32-bit integers.
  std::array<std::byte, 116> projectorSection{};
  bool withHostMetadata = false;
};

/// A sequencer of the core line with all doubles attached and started.
struct Rig {
  Rig();
  explicit Rig(const q6isp::tof::TofLineTraits& traits);
  ~Rig();
  TofSensorDouble sensor;
  LaserDouble laser;
  StorageDouble storage{256};
  HostDouble host;
  CTofVbdCtrlLoop loop;
  // A reference, so the sequencer lives outside the rig's own storage, while the host and the
  // doubles it points to are members and end with the rig.
  q6isp::tof::CTofSequencer& seq;
};

/// A full frame: one modulation entry (multiplier, repetitions), the ticks and REP given.
sCIspTofFrameConfig Frame(uint32_t tp, uint32_t te, uint8_t multiplier = 48, uint8_t rep = 0,
                          uint16_t intensity = 0);
sCIspTofBankCommandParams Bank(uint8_t bank);
// Each record is {first frame, last frame, repetitions} with both ends included: {0, 1, 2} plays
// 0, 1, 0, 1. `tbc` is the length of the bank-context cycle.
sCIspTofFrameSequences Sequences(std::initializer_list<std::array<uint16_t, 3>> records,
                                 uint8_t tbc = 4);

}  // namespace tof_test
