// The face-depth projector's control, one for each capture filter whose camera owns the projector
// as its strobe. It keeps a table of 64 modes and a sequence of (mode, count) slots, builds from
// them a control table of one entry a frame and plays the next entry at every frame start: it
// programs the driver, fires the projector for the frame and tells the frame record and section 28
// of the host metadata what it did. Beside that it watches the driver's errors and the configured
// pulses against the exposure, holds the projector off while the depth engine or the presence
// scanner sees something close, opens the presence scanner's window between pulses, and plays
// scripts the host loads.
//
// Invariants: every operation runs on the filter's task but the timer callback, which only stores
// a time and signals. The projector lock guards the tables, the play position, the armed flag and
// the run state against the command path; the table builders expect their caller to hold it.
// Operations do nothing unless the strobe is a projector (type 4 or 5).
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/IC/projector/projector_host.h"
#include "q6isp/filters/IC/projector/projector_records.h"

class CISPTimer;
namespace q6isp {
struct sMetaData;
}
namespace q6isp::wire {
struct sCIspMetaDataSharedProjector;
}

namespace q6isp::projector {

/// Which capture line's copy: the classic one also traces its power-up wait and keeps the cold
/// reading of −273 °C and below at full intensity.
enum class Line : uint8_t { kClassic, kCore };

/// One record of a frame-rate and gain test script.
struct TestScriptRecord {
  uint16_t frameRate;   ///< 8.8 frames per second; 0: leave.
  uint16_t analogGain;  ///< 8.8; 0: leave.
  uint16_t traced[4];   ///< Printed only.
  uint16_t number;
};
static_assert(sizeof(TestScriptRecord) == 14);

class CaptureProjector {
 public:
  /// Lock status of an operation that found no lock or no table.
  static constexpr int kNoLock = 0;
  /// CmdProjectorScriptSet's results.
  static constexpr uint32_t kBadParameters = 0xFFFFFFFB;
  static constexpr uint32_t kNoMemory = 0xFFFFFFFF;
  /// The window signal's result when no window is open.
  static constexpr uint32_t kNoWindow = 0xFFFFFFFF;
  /// Entries of the mode block: the modes, the filler and the current-entry copy.
  static constexpr size_t kBlockEntries = kModes + 2;
  static constexpr size_t kPowerUpTraceEntries = 104;

  CaptureProjector(ProjectorHost& host, Line line);
  ~CaptureProjector();
  CaptureProjector(const CaptureProjector&) = delete;
  CaptureProjector& operator=(const CaptureProjector&) = delete;

  /// Whether `strobe` is a projector this control drives.
  [[nodiscard]] static bool IsProjector(const CStrobeDriver* strobe);

  // Life.
  void ProjectorReset();
  void ProjectorInit();
  void ProjectorRelease();

  // Mode table, sequence and control table.
  int ProjectorLUTUpdate(const ProjectorMode* request, uint32_t index, uint32_t count);
  int ProjectorSeqCreate(bool arm);
  /// The caller holds the lock.
  void ProjectorBuildCtrlTbl();
  /// The caller holds the lock; the table becomes the control's.
  void ProjectorCtrlUpdate(IRProjectorControl* table, uint32_t length);
  /// Command 141: one mode row and the count after it.
  void LUTSetCommand(const ProjectorMode& row, uint32_t count);
  /// Command 142: a mode index and a count for each slot, up to the first index above 63.
  void SequenceSetCommand(const uint16_t* modes, const uint16_t* counts);
  /// Property 0x509 (value − 1): a changed count rebuilds a held control table under the lock.
  void FillerCountSet(uint8_t count);
  /// Property 0x5A4: the byte alone, for the next build.
  void FillerCountStore(uint8_t count);
  uint8_t FillerCount() const { return fillerCount_; }
  /// The filler count as the host frame section reports it (its control-table index).
  uint8_t ControlTableIndex() const { return fillerCount_; }

  // Power and device.
  int ProjectorPowerOn();
  int ProjectorPowerOff();
  int ProjectorDeviceControl(bool on, uint32_t trigger);

  // Stream.
  void ProjectorStart();
  void ProjectorStop(bool full);
  void ProjectorControl();
  void ProjectorMetaUpdate(bool full);
  /// At frame done: the record's depth-engine words of the fired entry and its filler mark.
  void FrameDoneMeta(sMetaData& record);
  static void ProjectorTimerISRCallBack(uint64_t expirations, void* control);

  // Safety.
  void ProjectorErrorFilter(uint32_t code);
  int ProjectorConfigCheck(int phase);
  int ProjectorSafetyCheck();
  void BrevantSafetyUpdate();
  void PDESafetyUpdate(uint32_t word, uint32_t argument, uint64_t timeCode);
  void ProjectorSafetyQuery(uint32_t* state, uint32_t* switchOffs, uint32_t* words,
                            unsigned long ignored);

  // Presence-scanner window.
  uint32_t ProjectorBrevantSignal(uint32_t state, uint32_t phase, uint32_t value);
  void ProjectorUpdateBrevantWindow();
  void ProjectorBrevantDump() {}
  /// The exposure filter's presence-scanner word (data kind 1).
  void ScannerInput(uint32_t value, uint32_t flagWord);
  /// The exposure filter's start override (data kind 2).
  void OverrideInput(uint32_t word0, uint32_t word1);
  /// The projector semaphore outside a projector frame start: the capacitance capture, else
  /// the window's close.
  void OnTimerSignal();
  [[nodiscard]] bool CapacitanceTestSelected() const;

  // Scripts.
  uint32_t CmdProjectorScriptSet(uint32_t length, uint32_t address);
  int ProjectorScriptEnable();
  void TestMiscUpdate(bool atStart);
  [[nodiscard]] bool TestScriptLoaded() const { return testScript_ != nullptr; }

  // Words the filter's properties read and write.
  uint32_t Options() const { return options_; }
  void SetOptions(uint32_t word) { options_ = word; }
  uint32_t StreamDebug() const { return streamDebug_; }
  void SetStreamDebug(uint32_t word) { streamDebug_ = word; }
  uint32_t WindowThreshold() const { return window_.threshold; }
  void SetWindowThreshold(uint32_t word) { window_.threshold = word; }
  uint32_t QPStatus() const { return qpStatus_; }
  const UsageCounters& Usage() const { return history_.usage; }
  const ProjectorSpec& Spec() const { return spec_; }

  // What the frame path and tests read.
  bool Armed() const { return armed_ != 0; }
  RunState State() const { return runState_; }
  bool HasTable() const { return table_ != nullptr; }
  uint32_t TableLength() const { return tableLength_; }
  uint32_t Position() const { return position_; }
  const IRProjectorControl* Table() const { return table_; }
  const IRProjectorControl* Current() const;
  const SequenceSlot& Slot(size_t index) const { return sequence_[index]; }
  const IRProjectorControl* ModeEntry(size_t index) const;
  const SafetyBlock& Safety() const { return safety_; }
  const ErrorBlock& Errors() const { return errors_; }
  const HistoryBlock& History() const { return history_; }
  const WindowBlock& Window() const { return window_; }
  uint64_t InterruptTimeUs() const { return interruptTimeUs_; }
  CISPTimer* Timer() const { return timer_; }

 private:
  static constexpr uint32_t kFullIntensity = 0xFF;
  static constexpr uint32_t kColdIntensity = 0xCC;
  static constexpr uint32_t kNoStatus = 0xFFFFFFFF;
  static constexpr uint32_t kExposureUnset = 0xFFFFFFFF;
  /// The error filter's code that asks the driver for the error.
  static constexpr uint32_t kAskDriver = 0xFFFFFFFF;
  /// The device-control trigger of a switch-off for good.
  static constexpr uint32_t kSwitchOff = 6;
  /// The face-depth module's driver type, which plays tables of modes.
  static constexpr uint32_t kFaceDepthType = 4;
  /// What the capacitance monitor answers when it is well.
  static constexpr int32_t kQPReady = 0x15;
  /// Configuration-check phases.
  static constexpr int kPhaseBeforeTrigger = 0, kPhaseAfterControl = 1, kPhaseDump = 2;

  struct PowerUpTracePair {
    uint8_t state;
    uint32_t timeUs;
  };

  CStrobeDriver* Driver() const;
  bool Present() const { return Driver() != nullptr; }
  bool Debug(base::Bit bit) const { return bit.in(streamDebug_); }
  uint64_t NowUs() const;
  IRProjectorControl& Filler();
  IRProjectorControl& CurrentCopy();
  /// The driver's current mode, or a zero mode before it has one.
  const ProjectorMode& DriverMode() const;
  /// The frame record's mode, or a scratch mode while no record is held.
  ProjectorMode& RecordMode();
  void LoadDefaultModes(CStrobeDriver* driver);
  void ClearSafety();

  // Table building (projector_table.cpp).
  /// The request with its placeholders replaced by the module's values (with a driver).
  ProjectorMode ResolveRequest(const ProjectorMode& request);
  static void StoreChannels(IRProjectorControl& entry, const ProjectorMode& resolved);
  uint32_t SequenceLength() const;
  uint32_t WriteSequence(IRProjectorControl* table) const;
  void TraceModes() const;
  void TraceTable(const IRProjectorControl* table, uint32_t length) const;

  // Play, start and stop (projector_play.cpp).
  void PlayEntry(IRProjectorControl& copy);
  uint32_t NextPosition(const IRProjectorControl& played);
  void RetimeSensor(uint32_t pulseWidth, bool atStart);
  void ReadTemperature(uint8_t request, bool linkWanted);
  void TakeTemperatureFlags();
  static bool TableCapable(const CStrobeDriver* driver);
  uint32_t IntensityFor(float celsius) const;
  void TakeTimer();
  void StartManual(CStrobeDriver* driver);
  void StartTable(CStrobeDriver* driver);
  void SubscribeScanner();
  void ReturnTimer();

  // Device control (projector_device.cpp).
  void DeviceOff(CStrobeDriver* driver, uint32_t trigger);
  void PowerUpWait(CStrobeDriver* driver);
  void TracePowerUp(uint8_t state);
  void PrintPowerUpTrace();

  // Section 28 (projector_meta.cpp).
  void WriteFullSection(std::byte* section);
  void WriteErrorWords(std::byte* section);
  void NotifyTemperature(const wire::sCIspMetaDataSharedProjector& section);

  // Error filter (projector_errors.cpp).
  void TakeErrorReport(CStrobeDriver* driver);
  void TrackOverCurrent();
  void Notify(uint32_t code, uint32_t value) const;

  // Configuration check (projector_config_check.cpp).
  uint32_t SensorExposure() const;
  void CheckBeforeTrigger();
  void CountFloods(const HistoryRecord& record, uint64_t frameStart);
  void CountUsage(const HistoryRecord& record);
  void CheckAfterControl();
  bool FloodTrips(const HistoryRecord& record);
  void DumpHistory(int phase);

  // Window (projector_window.cpp).
  void AnnounceFiring(uint32_t period);
  void OpenWindow(int64_t windowUs);
  void CapacitanceStep(CStrobeDriver* driver);

  // Scripts (projector_scripts.cpp).
  uint32_t LoadScript(char* text, uint32_t length);
  void TakeTestLine(const int32_t* values);
  void TakeControlLine(const int32_t* values, int32_t& loopStart);
  void TraceScript() const;
  void ApplyPendingRate();

  ProjectorHost& host_;
  const Line line_;
  RESOURCE lock_ = 0;
  IRProjectorControl* modes_ = nullptr;  ///< kBlockEntries, zeroed.
  SequenceSlot sequence_[kModes] = {};
  uint8_t fillerCount_ = 0;
  IRProjectorControl* table_ = nullptr;  ///< tableLength_ + 1 entries.
  uint32_t tableLength_ = 0;
  uint32_t position_ = 0;
  uint8_t armed_ = 0;
  RunState runState_ = RunState::kStopped;
  CISPTimer* timer_ = nullptr;
  ProjectorSpec spec_ = {};
  StartOverride override_ = {};
  uint32_t lowTemperatureIntensity_ = 0xFF;
  uint32_t qpStatus_ = 0xFFFFFFFF;
  uint8_t qpEnabled_ = 0;
  uint32_t options_ = 0;
  uint32_t streamDebug_ = stream_debug::kReset;
  uint32_t pulseDurationUnits_ = 0;  ///< The module's word-11 duration in sensor units.
  sProjectorTemperature temperature_ = {};
  ErrorBlock errors_ = {};
  SafetyBlock safety_ = {};
  HistoryBlock history_ = {};
  WindowBlock window_ = {};
  volatile uint64_t interruptTimeUs_ = 0;
  IRProjectorControl* script_ = nullptr;
  uint32_t scriptCount_ = 0;
  TestScriptRecord* testScript_ = nullptr;
  uint32_t testCount_ = 0;
  uint32_t testIndex_ = 0;
  ProjectorMode noMode_ = {};
  ProjectorMode scratchMode_ = {};
  PowerUpTracePair powerUpTrace_[kPowerUpTraceEntries] = {};
  uint32_t powerUpTraceCount_ = 0;
};

}  // namespace q6isp::projector
