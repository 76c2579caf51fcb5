// Steps of the projector control: one control over a stand-in of its capture filter, driving the
// face-depth driver's double. A frame of "qjplay" runs what the filter runs at a frame start: the
// configuration check before the trigger, the per-frame step, the window update, the check after
// it, then section 28 in full and at frame end.
//
//   qjnew   ()                  makes the driver double (once), the stand-in and the control, and
//                               resets and initialises the control; 0.
//   qjset   (word, value)       a HostWord of the stand-in; 0.
//   qjget   (word)              a HostWord or ControlWord.
//   qjdbg   (value)             the stream-debug word; 0.
//   qjlut   (index, word, v)    a mode-table update whose request sets channel word `word` (0-14)
//                               to v and leaves the others; its result.
//   qjrow   (index, cur, wid)   command 141 with a row of three channels: currents and widths
//                               packed 16 bits each (channel 1 lowest); 0.
//   qjseq   (modes, counts, n)  command 142 (slot k in byte k; mode 0xFF ends), with every count n
//                               unless n is 0; the table length.
//   qjfill  (count, byte)       the filler count as property 0x509 sets it, or with `byte` as
//                               0x5A4 stores it; 0.
//   qjmode  (index, field)      an EntryField of mode-table entry `index`.
//   qjent   (n, field)          an EntryField of control-table entry n.
//   qjpon, qjpoff ()            the host's power commands (33, 35); their lock status.
//   qjstart ()                  the capture start's ProjectorStart; 0.
//   qjstop  (full)              ProjectorStop; 0.
//   qjplay  (frames)            plays frames; the frames kept so far.
//   qjfrm   (n, field)          a FrameField of played frame n (from 0).
//   qjpde   (word, argument)    the depth engine's safety message, time-stamped now; 0.
//   qjerr   (code)              the error filter with `code`; 0.
//   qjqry   (which)             the safety query: 0 the state, 1 the switch-offs, 2-8 its words.
//   qjscr   (address, length)   command 122 with the host text there; its result.
//   qjscen  ()                  the script-enable property (0x731); its lock status.
//   qjtms   (atStart)           the test script's step; 0.
//   qjsig   ()                  the projector semaphore as the filter's task takes it; 0.
//   qjtmr   (us)                the held projector timer started once for `us`; Start's answer.
//   qjfdm   ()                  frame done's projector words of a record: its depth-engine code,
//                               bit 31 its filler mark, bits 32-39 its strobe flag.
//   qjsec   (offset, width)     bytes of section 28 as last written (width 1, 2 or 4).
#include "q6isp/tests/q6isp_classic/qj_steps.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "q6isp/filters/IC/projector/CaptureProjector.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_classic/pj_projector.h"
#include "q6isp/tests/q6isp_classic/q6isp_classic.h"
#include "q6isp/tests/q6isp_classic/strobe_double.h"
#include "q6isp/wire/host_metadata.h"
#include "vrn/core/CObject.h"
#include "vrn/os/pools.h"

namespace {

using classic_test::kBadArgument;
using classic_test::kNothingYet;
using classic_test::StrobeDouble;
using q6isp::ProjectorMode;
using q6isp::projector::CaptureProjector;
using namespace classic_test::projector_steps;

constexpr uint32_t kNotSet = 0xFFFFFFFF;

/// The capture filter as the control sees it: plain words, a sensor that keeps what it is told.
class FilterStandIn final : public q6isp::projector::ProjectorHost {
 public:
  static constexpr size_t kSectionBytes =
      q6isp::wire::kHostMetaDataSectionSize[q6isp::wire::kSectionProjector];

  std::array<uint32_t, static_cast<size_t>(HostWord::kCount)> words{};
  ProjectorMode mode{};
  uint32_t scannerState = 0xFF;
  uint32_t scannerWindow = 0;
  uint32_t temperature = 0;
  uint64_t frameStartUs = 0;
  SEMA semaphore = 0;
  std::array<std::byte, kSectionBytes> section{};

  FilterStandIn() {
    Set(HostWord::kCurrentExposure, kNotSet);
    Set(HostWord::kFrameCount, kNotSet);  // -1: before the first frame
    Set(HostWord::kFramePeriod, 65'170);
    Set(HostWord::kFrameRate, 15'344);
    Set(HostWord::kAnalogGain, 256);
  }
  uint32_t Get(HostWord w) const { return words[static_cast<size_t>(w)]; }
  void Set(HostWord w, uint32_t v) { words[static_cast<size_t>(w)] = v; }

  const char* Name() const override { return classic_test::kFrontRgbName; }
  int DebugLevel() const override { return vrn::kWarningLevel; }
  uint32_t CameraChannel() const override { return classic_test::kFrontRgbChannel; }
  CStrobeDriver* Strobe() const override { return classic_test::ProjectorDriver(); }
  bool HasSensor() const override { return true; }
  uint32_t SensorExposureTimeUpdate(uint32_t us) override {
    Set(HostWord::kExposureUpdates, Get(HostWord::kExposureUpdates) + 1);
    if (Get(HostWord::kRefuseExposure) != 0) return 1;
    Set(HostWord::kLastExposureUpdate, us);
    return 0;
  }
  uint32_t SensorExposureReport() override { return Get(HostWord::kLastExposureUpdate); }
  uint64_t SensorClockHz() override { return 349'714'284; }
  uint32_t SensorFrameLength() override { return 1'264; }
  uint32_t SensorFrameRateSet(uint16_t rate) override { return rate; }
  void SensorAnalogGainUpdate(uint16_t) override {
    Set(HostWord::kGainUpdates, Get(HostWord::kGainUpdates) + 1);
  }
  uint16_t SensorMaxFrameRate() override { return 15'344; }
  bool SensorDelaysFrameRate() const override { return false; }
  bool Streaming() const override { return Get(HostWord::kStreaming) != 0; }
  int32_t FrameCount() const override { return static_cast<int32_t>(Get(HostWord::kFrameCount)); }
  uint64_t FrameStartUs() const override { return frameStartUs; }
  uint32_t FramePeriodUs() const override { return Get(HostWord::kFramePeriod); }
  bool ProjectorFrameStartPending() const override { return false; }
  SEMA ProjectorSemaphore() const override { return semaphore; }
  uint32_t CurrentExposureUs() const override { return Get(HostWord::kCurrentExposure); }
  void SetCurrentExposureUs(uint32_t us) override { Set(HostWord::kCurrentExposure, us); }
  uint32_t FrameRate() const override { return Get(HostWord::kFrameRate); }
  void SetFrameRate(uint32_t rate) override { Set(HostWord::kFrameRate, rate); }
  uint32_t PendingFrameRate() const override { return Get(HostWord::kPendingFrameRate); }
  void SetPendingFrameRate(uint32_t rate) override { Set(HostWord::kPendingFrameRate, rate); }
  uint16_t AnalogGain() const override { return static_cast<uint16_t>(Get(HostWord::kAnalogGain)); }
  void SetAnalogGain(uint16_t gain) override { Set(HostWord::kAnalogGain, gain); }
  void SetStrobeType(uint32_t type) override { Set(HostWord::kStrobeType, type); }
  void RaiseFrameErrors(uint16_t flags) override {
    Set(HostWord::kFrameErrors, Get(HostWord::kFrameErrors) | flags);
  }
  void ClearInfraredBracketing() override {}
  bool InfraredBracketing() const override { return false; }
  void AddFloodFrame() override {}
  bool HasFrame() const override { return true; }
  ProjectorMode& FrameMode() override { return mode; }
  uint32_t FrameExposureUs() const override { return Get(HostWord::kFrameExposure); }
  void SetFrameExposureUs(uint32_t us) override { Set(HostWord::kFrameExposure, us); }
  uint32_t FrameStrobeType() const override { return Get(HostWord::kFrameStrobeType); }
  void SetFrameStrobeType(uint32_t type) override { Set(HostWord::kFrameStrobeType, type); }
  uint32_t FrameScannerState() const override { return scannerState; }
  void SetFrameScannerState(uint32_t state) override { scannerState = state; }
  uint32_t FrameScannerWindow() const override { return scannerWindow; }
  void SetFrameScannerWindow(uint32_t phase) override { scannerWindow = phase; }
  void SetFrameTemperature(uint32_t word) override { temperature = word; }
  void SetFrameAnalogGain(uint16_t gain) override { Set(HostWord::kFrameAnalogGain, gain); }
  void SetFrameRateWord(uint16_t rate) override { Set(HostWord::kFrameRateWord, rate); }
  void SetFrameLength(uint32_t lines) override { Set(HostWord::kFrameLength, lines); }
  std::byte* ProjectorSection() override { return section.data(); }
};

/// What one played frame left.
struct PlayedFrame {
  std::array<uint64_t, static_cast<size_t>(FrameField::kModeCalls) + 1> fields;
};

struct Fixture {
  FilterStandIn host;
  CaptureProjector control{host, q6isp::projector::Line::kClassic};
  std::array<PlayedFrame, kKeptFrames> frames{};
  uint64_t played = 0;
};

Fixture* fixture = nullptr;

uint64_t Make(uint64_t, uint64_t, uint64_t) {
  if (classic_test::ProjectorDriver() == nullptr) {
    new StrobeDouble("ProjectorDouble", CRoot::Instance());
  }
  if (fixture == nullptr) {
    fixture = new Fixture;
    if (CSemaphorePool::instance != nullptr) {
      fixture->host.semaphore = CSemaphorePool::instance->Acquire();
    }
  }
  fixture->control.ProjectorReset();
  fixture->control.ProjectorInit();
  return 0;
}

uint64_t SetWord(uint64_t word, uint64_t value, uint64_t) {
  if (fixture == nullptr) return kNothingYet;
  if (word >= static_cast<uint64_t>(HostWord::kCount)) return kBadArgument;
  fixture->host.Set(static_cast<HostWord>(word), static_cast<uint32_t>(value));
  return 0;
}

uint64_t ControlWordOf(const Fixture& f, ControlWord word) {
  const CaptureProjector& c = f.control;
  switch (word) {
    case ControlWord::kTableLength:
      return c.TableLength();
    case ControlWord::kPosition:
      return c.Position();
    case ControlWord::kArmed:
      return c.Armed();
    case ControlWord::kRunState:
      return static_cast<uint64_t>(c.State());
    case ControlWord::kStreamDebug:
      return c.StreamDebug();
    case ControlWord::kSafetyState:
      return c.Safety().state;
    case ControlWord::kCountedFrames:
      return c.Safety().countedFrames;
    case ControlWord::kSwitchOffs:
      return c.Safety().switchOffs;
    case ControlWord::kDepthDetections:
      return c.Safety().depthDetections;
    case ControlWord::kOverCurrentErrors:
      return c.Errors().overCurrentErrors;
    case ControlWord::kOverCurrentFrames:
      return c.Errors().overCurrentFrames;
    case ControlWord::kErrorCount:
      return c.Errors().count;
    case ControlWord::kFillerCount:
      return c.FillerCount();
    case ControlWord::kHasTable:
      return c.HasTable();
    case ControlWord::kHasTimer:
      return c.Timer() != nullptr;
    case ControlWord::kTimerRunning:
      return c.Timer() != nullptr && c.Timer()->IsStarted();
    case ControlWord::kWindowPhase:
      return f.host.scannerWindow;
    case ControlWord::kInterruptTime:
      return c.InterruptTimeUs();
  }
  return kBadArgument;
}

uint64_t GetWord(uint64_t word, uint64_t, uint64_t) {
  if (fixture == nullptr) return kNothingYet;
  if (word < static_cast<uint64_t>(HostWord::kCount)) {
    return fixture->host.Get(static_cast<HostWord>(word));
  }
  return ControlWordOf(*fixture, static_cast<ControlWord>(word));
}

uint64_t StreamDebug(uint64_t value, uint64_t, uint64_t) {
  if (fixture == nullptr) return kNothingYet;
  fixture->control.SetStreamDebug(static_cast<uint32_t>(value));
  return 0;
}

/// Channel word `word` (0-14: three words a channel) of a mode.
base::Le<uint32_t>& ChannelWord(ProjectorMode& mode, uint64_t word) {
  ProjectorMode::Pulse& pulse = mode.pulses[word / 3];
  base::Le<uint32_t>* words[] = {&pulse.current, &pulse.delay, &pulse.width};
  return *words[word % 3];
}

uint64_t ModeUpdate(uint64_t index, uint64_t word, uint64_t value) {
  if (fixture == nullptr) return kNothingYet;
  if (word >= 15) return kBadArgument;
  ProjectorMode request{};
  for (uint64_t w = 0; w < 15; ++w) ChannelWord(request, w) = kNotSet;
  ChannelWord(request, word) = static_cast<uint32_t>(value);
  return static_cast<uint32_t>(
      fixture->control.ProjectorLUTUpdate(&request, static_cast<uint32_t>(index), 0));
}

uint64_t ModeRow(uint64_t index, uint64_t currents, uint64_t widths) {
  if (fixture == nullptr) return kNothingYet;
  ProjectorMode row{};
  row.lutEntry = static_cast<uint32_t>(index);
  for (size_t c = 0; c < 3; ++c) {
    row.pulses[c].current = static_cast<uint32_t>((currents >> (16 * c)) & 0xFFFF);
    row.pulses[c].width = static_cast<uint32_t>((widths >> (16 * c)) & 0xFFFF);
  }
  fixture->control.LUTSetCommand(row, 0);
  return 0;
}

uint64_t Sequence(uint64_t modes, uint64_t counts, uint64_t everyCount) {
  if (fixture == nullptr) return kNothingYet;
  uint16_t modeList[q6isp::projector::kModes] = {};
  uint16_t countList[q6isp::projector::kModes] = {};
  for (size_t k = 0; k < q6isp::projector::kModes; ++k) {
    const uint64_t mode = k < 8 ? (modes >> (8 * k)) & 0xFF : kEndOfSlots;
    modeList[k] = mode == kEndOfSlots ? q6isp::projector::kModes : static_cast<uint16_t>(mode);
    countList[k] = k < 8 ? static_cast<uint16_t>((counts >> (8 * k)) & 0xFF) : 0;
    if (everyCount != 0) countList[k] = static_cast<uint16_t>(everyCount);
  }
  fixture->control.SequenceSetCommand(modeList, countList);
  return fixture->control.TableLength();
}

uint64_t Filler(uint64_t count, uint64_t byteOnly, uint64_t) {
  if (fixture == nullptr) return kNothingYet;
  if (byteOnly != 0) {
    fixture->control.FillerCountStore(static_cast<uint8_t>(count));
  } else {
    fixture->control.FillerCountSet(static_cast<uint8_t>(count));
  }
  return 0;
}

uint64_t EntryFieldOf(const IRProjectorControl& e, uint64_t field) {
  const auto f = static_cast<EntryField>(field);
  switch (f) {
    case EntryField::kFlags:
      return e.flags;
    case EntryField::kRepeat:
      return e.repeat;
    case EntryField::kNumber:
      return e.number;
    case EntryField::kPulseWidth:
      return e.pulseWidth;
    case EntryField::kFrameCount:
      return e.frameCount;
    case EntryField::kControlWord:
      return uint32_t{e.mode.flags};
    case EntryField::kModeWord2:
      return uint32_t{e.mode.lutEntry};
    default:
      break;
  }
  const uint64_t word = field - static_cast<uint64_t>(EntryField::kChannelWord);
  if (word >= 15) return kBadArgument;
  ProjectorMode copy = e.mode;
  return uint32_t{ChannelWord(copy, word)};
}

uint64_t ModeEntry(uint64_t index, uint64_t field, uint64_t) {
  if (fixture == nullptr) return kNothingYet;
  const IRProjectorControl* e = fixture->control.ModeEntry(index);
  return e != nullptr ? EntryFieldOf(*e, field) : kBadArgument;
}

uint64_t TableEntry(uint64_t n, uint64_t field, uint64_t) {
  if (fixture == nullptr) return kNothingYet;
  const CaptureProjector& c = fixture->control;
  if (!c.HasTable() || n > c.TableLength()) return kNothingYet;
  return EntryFieldOf(c.Table()[n], field);
}

uint64_t PowerOn(uint64_t, uint64_t, uint64_t) {
  return fixture != nullptr ? static_cast<uint32_t>(fixture->control.ProjectorPowerOn())
                            : kNothingYet;
}

uint64_t PowerOff(uint64_t, uint64_t, uint64_t) {
  return fixture != nullptr ? static_cast<uint32_t>(fixture->control.ProjectorPowerOff())
                            : kNothingYet;
}

uint64_t Start(uint64_t, uint64_t, uint64_t) {
  if (fixture == nullptr) return kNothingYet;
  fixture->control.ProjectorStart();
  return 0;
}

uint64_t Stop(uint64_t full, uint64_t, uint64_t) {
  if (fixture == nullptr) return kNothingYet;
  fixture->control.ProjectorStop(full != 0);
  return 0;
}

void Keep(Fixture& f) {
  const IRProjectorControl* current = f.control.Current();
  if (current == nullptr || f.played >= kKeptFrames) {
    ++f.played;
    return;
  }
  PlayedFrame& frame = f.frames[f.played++];
  auto set = [&frame](FrameField field, uint64_t value) {
    frame.fields[static_cast<size_t>(field)] = value;
  };
  set(FrameField::kPulseWidth, current->pulseWidth);
  set(FrameField::kFired, IRProjectorControl::kFired.in(current->flags));
  set(FrameField::kFiller, IRProjectorControl::kFiller.in(current->flags));
  set(FrameField::kNumber, current->number);
  set(FrameField::kModeWord2, uint32_t{f.host.mode.lutEntry});
  set(FrameField::kCurrent1, uint32_t{f.host.mode.pulses[0].current});
  set(FrameField::kCurrent3, uint32_t{f.host.mode.pulses[2].current});
  set(FrameField::kExposureNow, f.host.CurrentExposureUs());
  // The real driver keeps no record of its calls: its chip model tells what it did.
  const StrobeDouble* strobe = classic_test::Strobe();
  set(FrameField::kModeCalls, strobe != nullptr ? strobe->ModeCalls() : 0);
}

/// The frame start's per-frame step alone, kept out of line for its count of instructions.
[[gnu::noinline]] void ProjectorFrameStart(CaptureProjector& control) {
  control.ProjectorControl();
}

uint64_t Play(uint64_t frames, uint64_t, uint64_t) {
  if (fixture == nullptr) return kNothingYet;
  Fixture& f = *fixture;
  for (uint64_t n = 0; n < frames; ++n) {
    f.host.Set(HostWord::kFrameCount, f.host.Get(HostWord::kFrameCount) + 1);
    f.host.frameStartUs = IspTimeCodeToMicroSeconds(IspTimeCodeGet());
    static_cast<void>(f.control.ProjectorConfigCheck(0));
    ProjectorFrameStart(f.control);
    f.control.ProjectorUpdateBrevantWindow();
    static_cast<void>(f.control.ProjectorConfigCheck(1));
    f.control.ProjectorMetaUpdate(true);
    f.control.ProjectorMetaUpdate(false);
    Keep(f);
  }
  return f.played;
}

uint64_t PlayedField(uint64_t n, uint64_t field, uint64_t) {
  if (fixture == nullptr || n >= fixture->played) return kNothingYet;
  if (n >= kKeptFrames || field > static_cast<uint64_t>(FrameField::kModeCalls)) {
    return kBadArgument;
  }
  return fixture->frames[n].fields[field];
}

uint64_t DepthEngine(uint64_t word, uint64_t argument, uint64_t) {
  if (fixture == nullptr) return kNothingYet;
  fixture->control.PDESafetyUpdate(static_cast<uint32_t>(word), static_cast<uint32_t>(argument),
                                   IspTimeCodeGet());
  return 0;
}

uint64_t ErrorFilter(uint64_t code, uint64_t, uint64_t) {
  if (fixture == nullptr) return kNothingYet;
  fixture->control.ProjectorErrorFilter(static_cast<uint32_t>(code));
  return 0;
}

uint64_t SafetyQuery(uint64_t which, uint64_t, uint64_t) {
  if (fixture == nullptr) return kNothingYet;
  uint32_t state = 0;
  uint32_t switchOffs = 0;
  uint32_t words[7] = {};
  fixture->control.ProjectorSafetyQuery(&state, &switchOffs, words, 0);
  if (which == 0) return state;
  if (which == 1) return switchOffs;
  return which - 2 < 7 ? words[which - 2] : kBadArgument;
}

uint64_t Script(uint64_t address, uint64_t length, uint64_t) {
  if (fixture == nullptr) return kNothingYet;
  return fixture->control.CmdProjectorScriptSet(static_cast<uint32_t>(length),
                                                static_cast<uint32_t>(address));
}

uint64_t ScriptEnable(uint64_t, uint64_t, uint64_t) {
  return fixture != nullptr ? static_cast<uint32_t>(fixture->control.ProjectorScriptEnable())
                            : kNothingYet;
}

/// "qjfdm": frame done's projector words on a record whose strobe is on; the record's
/// depth-engine code, bit 31 for its filler mark and bits 32-39 its strobe flag.
uint64_t FrameDone(uint64_t, uint64_t, uint64_t) {
  if (fixture == nullptr) return kNothingYet;
  static q6isp::sMetaData record;
  record = q6isp::sMetaData{};
  record.sensor.strobeOn = 1;
  fixture->control.FrameDoneMeta(record);
  return uint32_t{record.tail.projectorMode} |
         (uint64_t{record.tail.appliedProjector.flags & 1} << 31) |
         (uint64_t{record.sensor.strobeFlag} << 32);
}

/// "qjtmr": the held projector timer started once for `us` with the control's callback, as a
/// window start does when the always-on link takes the window (this image's link has no
/// endpoint, so the window's own start is refused); Start's answer.
uint64_t StartTimer(uint64_t us, uint64_t, uint64_t) {
  if (fixture == nullptr) return kNothingYet;
  CISPTimer* timer = fixture->control.Timer();
  if (timer == nullptr) return kNothingYet;
  return timer->Start(static_cast<uint32_t>(us * 1000), 1,
                      &CaptureProjector::ProjectorTimerISRCallBack, &fixture->control,
                      kTriggerSoftware, kExternalTriggerSource3, kExternalTriggerEdge0);
}

uint64_t TimerSignal(uint64_t, uint64_t, uint64_t) {
  if (fixture == nullptr) return kNothingYet;
  fixture->control.OnTimerSignal();
  return 0;
}

uint64_t TestScriptStep(uint64_t atStart, uint64_t, uint64_t) {
  if (fixture == nullptr) return kNothingYet;
  fixture->control.TestMiscUpdate(atStart != 0);
  return 0;
}

uint64_t SectionBytes(uint64_t offset, uint64_t width, uint64_t) {
  if (fixture == nullptr) return kNothingYet;
  if ((width != 1 && width != 2 && width != 4) || offset + width > FilterStandIn::kSectionBytes) {
    return kBadArgument;
  }
  uint32_t value = 0;
  std::memcpy(&value, fixture->host.section.data() + offset, width);
  return value;
}

constexpr DrvStep kRows[] = {
    {"qjnew", Make},           {"qjset", SetWord},      {"qjget", GetWord},
    {"qjdbg", StreamDebug},    {"qjlut", ModeUpdate},   {"qjrow", ModeRow},
    {"qjseq", Sequence},       {"qjfill", Filler},      {"qjmode", ModeEntry},
    {"qjent", TableEntry},     {"qjpon", PowerOn},      {"qjpoff", PowerOff},
    {"qjstart", Start},        {"qjstop", Stop},        {"qjplay", Play},
    {"qjfrm", PlayedField},    {"qjpde", DepthEngine},  {"qjerr", ErrorFilter},
    {"qjqry", SafetyQuery},    {"qjscr", Script},       {"qjscen", ScriptEnable},
    {"qjtms", TestScriptStep}, {"qjsec", SectionBytes}, {"qjsig", TimerSignal},
    {"qjfdm", FrameDone},      {"qjtmr", StartTimer},
};

}  // namespace

DRV_STEPS(qj, kRows);
