// The core capture filter's properties (capture commands 89 and 90): one row an id, sorted, over
// one dispatcher. A row stores a word or a flag of the property words, or names its action.
// Access W acts on a write only (a read answers 0), R/W reads back what it stores, any acts on
// reads and writes alike. A property of an absent driver answers 0 and changes nothing; the ids
// of the group wrapper that reach a camera are logged as not supported.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/bases/CTOFSensor.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/exposure_record.h"
#include "q6isp/filters/IC/ic_properties.h"
#include "q6isp/filters/IC/tof/CTofVbdCtrlLoop.h"
#include "q6isp/wire/tof.h"
#include "vrn/core/CLogger.h"

using q6isp::core_cmd::eCoreProperty;
using q6isp::core_cmd::sPropertyWords;

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureCore";

// Divisor for focus values written as fixed point with eight fractional bits: a written 640
// becomes 2.5.
constexpr float kQ8 = 256.0f;
constexpr uint16_t kHdrRatioFlags = 0x001E;
/// Property 0x541's devices.
constexpr uint32_t kResetI2C = 0;
// The device numbers have gaps; DeviceReset ignores a number that has no constant here and still
// answers 0.
constexpr uint32_t kResetMipi = 1;
constexpr uint32_t kResumeProjector = 7;
constexpr uint32_t kResetLpdp = 8;
constexpr uint32_t kResetPowerSupply = 10;
/// The projector's guard function (property 0x10D) and its time-out, ms.
constexpr uint64_t kProjectorGuardFunction = 1;
constexpr uint64_t kProjectorGuardTimeoutMs = 1000;
/// Property 0x53E's replay: ten frames, each read from the file "/BioCap" itself.
constexpr uint64_t kBioCapFrames = 10;

}  // namespace

// Being nested in the filter class, the table reaches the filter's private members. It holds no
// state of its own: its functions are static and get the filter as their first argument, so one
// constant table serves every instance.
struct CImageCaptureCore::PropertyTable {
  using F = CImageCaptureCore;
  // PropertyAccess tests only kWrite. For kReadWrite and kAny it calls the action in both
  // directions, so an action under kReadWrite has to look at `write` itself, while one under kAny
  // does its work on a read too, with whatever value the read carries.
  enum class Access : uint8_t { kWrite, kReadWrite, kAny };
  using Action = uint32_t (*)(F& f, uint32_t value, bool write);

  // A row is expected to have exactly one of word, flag, unsupported or action set, which the four
  // builders below ensure. PropertyAccess tests them in that order and calls the action last
  // without a null check, so a row with none of them would call through a null pointer.
  struct Row {
    eCoreProperty id;
    Access access;
    // A pointer to a member, not an address: it is combined with a filter's own property words at
    // the access. Its null value differs from a pointer to the first member, so the null test also
    // works for that one.
    uint32_t sPropertyWords::* word = nullptr;
    uint8_t sPropertyWords::* flag = nullptr;
    Action action = nullptr;
    bool unsupported = false;
  };
  static constexpr Row Word(eCoreProperty id, uint32_t sPropertyWords::* word) {
    return {.id = id, .access = Access::kReadWrite, .word = word};
  }
  static constexpr Row Flag(eCoreProperty id, uint8_t sPropertyWords::* flag) {
    return {.id = id, .access = Access::kReadWrite, .flag = flag};
  }
  // Takes the plain number and casts it, so that an id can be listed without a named enumerator.
  static constexpr Row Unsupported(uint32_t id) {
    return {.id = static_cast<eCoreProperty>(id), .access = Access::kAny, .unsupported = true};
  }
  static constexpr Row Act(eCoreProperty id, Access access, Action action) {
    return {.id = id, .access = access, .action = action};
  }

  // The value is the section's index in both directions, not its new state. A write toggles:
  // writing 3 twice leaves section 3 as it was, so a caller that wants a definite state has to
  // read first.
  static uint32_t HostMetadataSection(F& f, uint32_t section, bool write) {
    // The bound is checked before the layout is touched. A read past the last section answers 0,
    // the same as for a disabled section.
    if (section >= q6isp::core_cmd::kHostMetadataSections) return 0;
    const bool enabled = f.HostMetaLayoutGet().Enabled(section);
    if (!write) return enabled ? 1 : 0;
    (void)f.HostMetaSectionEnable(section, !enabled);
    return 0;
  }

  // Reads and writes take different paths: a read asks the sensor for its ratio, a write queues an
  // exposure record that carries the new one. A read straight after a write therefore tells what
  // the sensor reports, not what was written.
  static uint32_t HdrRatio(F& f, uint32_t value, bool write) {
    if (!write) return f.sensor_ != nullptr ? f.sensor_->HdrRatioGet() : 0;
    // The queued record is built from the current frame's exposure, so without a current record
    // the write is dropped; it still answers 0.
    if (f.currentMeta_ == nullptr) return 0;
    q6isp::sAEMetaData& r = f.manualResult_;
    // The whole exposure record is copied first, so that the other exposure values stay those of
    // the current frame and only the ratio and the status differ. The copy lives in a member, not
    // on the stack, and replaces what an earlier write left there.
    r = q6isp::AERecordOf(f.currentMeta_->exposure);
    // Only the low 16 bits count: 0x10200 gives a ratio word of 0x0200.
    r.hdrExposureRatio = static_cast<uint16_t>(value);
    // Assigned rather than OR-ed in, so no status bit copied from the frame's record survives.
    r.status = kHdrRatioFlags;
    (void)f.AEUpdateSplitAndEnque(&r, false, nullptr, nullptr, nullptr);
    return 0;
  }

  // One id with two meanings on a write. With a projector a non-zero value is a selection counted
  // from one; a zero value, or a channel without a projector, sets the frame-skip interval. A read
  // answers the interval in both cases, and during a replay NewFrameProcessing sets that to 1 at
  // each frame end.
  static uint32_t FrameSkipping(F& f, uint32_t value, bool write) {
    if (!write) return f.frameSkippingInterval;
    if (f.StrobeIsProjector() && value != 0) {
      // For a dot projector the value selects its control-table row; a change rebuilds a held
      // control table under the projector lock.
      if (value - 1 != f.props_.projectorSelection) {
        // Counted from zero here, so a written 3 stores 2. The selection is stored before the
        // filler count is derived from it.
        f.props_.projectorSelection = static_cast<uint8_t>(value - 1);
        f.projector.FillerCountSet(f.props_.projectorSelection);
      }
      return 0;
    }
    f.frameSkippingInterval = static_cast<uint16_t>(value);
    // The interval only takes effect through this flag: in a synchronisation mode FrameSkipApply
    // consumes it at a frame end and sets the watchdog multiple from it, 6 giving 10 and 0
    // switching the watchdog off. In free-running mode the flag stays set. UpdateSensorParams also
    // hands the interval to the sensor only while the flag is set.
    f.frameSkipPending_ = 1;
    return 0;
  }

  // Ignores the direction, so its row answers reads itself before calling here; otherwise a read
  // with value 0 would end the stop.
  static uint32_t StopCapture(F& f, uint32_t value, bool) {
    f.props_.stopCapture = value != 0 ? 1 : 0;
    // Only leaving the stopped state invalidates the stored entry; entering it keeps the entry as
    // it is.
    if (value == 0) f.stored_.valid = false;
    return 0;
  }

  /// 0x53E: a replay of ten frames from the file "/BioCap", from its first frame, the name used as
  /// it stands (no frame number); the replay acknowledges at its last frame. Only
  /// a streaming channel replays: before its start the request is kept and the write is
  /// answered at once, as a request that the replay machine refuses is, since no replay would
  /// answer it and the controller waits for the answer. So is one made while a loop-back replay
  /// runs, as the replay command is: the loop has no last frame, and the request waits behind it.
  static uint32_t BioCapReplay(F& f, uint32_t, bool) {
    sReplayControl request{};
    constexpr char kName[] = "/BioCap";
    // The size counts the terminating zero, so the copy below brings its own terminator and needs
    // no length check at run time.
    static_assert(sizeof(kName) <= sReplayControl::kNameBytes);
    std::memcpy(request.rawFileName, kName, sizeof(kName));
    request.mode = 0;
    request.frameCount = kBioCapFrames;
    request.frameIndex = 0;
    request.inputType = static_cast<uint32_t>(eReplayInput::kNamedFiles);
    // Worked out before ReplayCommand is called, because that call may change the replay state
    // tested here.
    const bool deferred = f.StreamingGet() && f.replay_.mode == 0;
    if (deferred) {
      // The deferral and its token are recorded before the replay is requested, so that an
      // acknowledgement coming from the replay finds the request it has to answer.
      f.replayDeferred_ = 1;
      f.replayToken_ = f.CmdDeferringRequest();
    }
    // A non-zero result means no replay will acknowledge, so the deferred request is answered
    // here. If nothing was deferred, the plain return is the answer, and a second acknowledgement
    // would have no request to go with.
    if (f.ReplayCommand(request) != 0 && deferred) f.ReplayAcknowledge();
    return 0;
  }

  // Results of the resets are dropped and a missing device is skipped, so the answer of 0 does not
  // tell whether anything was reset.
  static uint32_t DeviceReset(F& f, uint32_t value, bool) {
    switch (value) {
      case kResetI2C:
        // This is the filter's current controller, which SensorBus may have replaced. Selecting
        // the dummy bus leaves bus_ alone, so the reset then still goes to the previous
        // controller.
        if (f.bus_ != nullptr) (void)f.bus_->Reset();
        break;
      case kResetMipi:
        if (f.mipi_ != nullptr) (void)f.mipi_->Reset();
        break;
      case kResumeProjector:
        if (f.StrobeIsProjector()) (void)f.strobe_->Resume();
        break;
      case kResetLpdp:
        if (f.lpdp_ != nullptr) (void)f.lpdp_->Reset();
        break;
      case kResetPowerSupply:
        // Reached through a static instance instead of a member of this filter, so it is not tied
        // to this channel.
        if (CPowerSupply::instance != nullptr) (void)CPowerSupply::instance->Reset();
        break;
      default:
        break;
    }
    return 0;
  }

  // The written value is not stored but moves a small state word. Zero turns any non-zero state
  // into 1 and leaves 0 alone; non-zero gives 3, except that a state of 2 stays. From 0, writing 5
  // gives 3, then writing 0 gives 1, and another 0 keeps 1.
  static uint32_t RequestWord(F& f, uint32_t value, bool write) {
    // A reference, so that the assignments below change the stored word itself.
    uint32_t& word = f.props_.requestWord;
    if (!write) return word;
    if (value == 0) {
      if (word != 0) word = 1;
    } else if (word != 2) {
      word = 3;
    }
    return 0;
  }

  /// 0x599: the sensor's bus. A bus without a controller is refused and the filter keeps the one
  /// it has.
  static uint32_t SensorBus(F& f, uint32_t value, bool write) {
    // Answers the last bus that was accepted; a refused write leaves it unchanged.
    if (!write) return f.props_.sensorBus;
    CSystemConfigurator* configurator = CSystemConfigurator::instance;
    if (f.sensor_ == nullptr || configurator == nullptr) return 0;
    if (value == q6isp::core_cmd::kSensorBusDummy) {
      // Only the sensor is moved to the dummy controller. The filter's bus_ keeps pointing at the
      // real one, and busDetached_ records the difference.
      f.sensor_->SMBusControllerSet(configurator->DummyInstanceGet());
      f.busDetached_ = 1;
      f.props_.sensorBus = value;
      return 0;
    }
    CSMBusController* controller = configurator->SMBInstanceGet(value);
    // Tested before anything is changed, so that a refusal leaves sensor, bus_ and the stored
    // number consistent with each other.
    if (controller == nullptr) {
      VRN_LOG_AT(f.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
                 "%s: no bus controller %u; keeping the current one", f.NameGet(), value);
      return 0;
    }
    f.sensor_->SMBusControllerRestore();
    f.bus_ = controller;
    f.props_.sensorBus = value;
    return 0;
  }

  static uint32_t ProjectorOptions(F& f, uint32_t value, bool write) {
    if (!write) return f.projectorOptions_;
    // The whole word is kept, including the bit that requests the deletion, and is stored even
    // where there is no projector.
    f.projectorOptions_ = value;
    if ((value & q6isp::core_cmd::kProjectorOptionsDeleteStrobe) != 0 && f.StrobeIsProjector()) {
      delete f.strobe_;
      // Cleared at once, because the strobe paths in this table take a non-null pointer as a live
      // driver. After this the strobe properties answer 0 and change nothing.
      f.strobe_ = nullptr;
    }
    return 0;
  }

  // The torch is driven by changes of its bit, not by its level: writing the same value twice
  // sends one command. The other bits are only stored.
  static uint32_t StreamDebug(F& f, uint32_t value, bool write) {
    if (!write) return f.streamDebug_;
    constexpr uint32_t kTorch = q6isp::core_cmd::kStreamDebugTorch;
    if (f.StrobeIsProjector()) {
      const bool was = (f.streamDebug_ & kTorch) != 0;
      const bool is = (value & kTorch) != 0;
      // The old word has to be read before it is overwritten below, or no change of the bit could
      // be seen.
      if (was && !is) (void)f.strobe_->LEDTorchControl(5);
      if (!was && is) (void)f.strobe_->LEDTorchControl(4);
      f.streamDebug_ = value;
    } else {
      // Without a projector the torch bit is masked off. A read thus shows that it did not take
      // effect, and a later write with a projector present still counts as switching it on.
      f.streamDebug_ = value & ~kTorch;
    }
    return 0;
  }

  // Stored with a bias added and read with the same bias taken off, so a written 5 reads back as 5
  // while the member holds 5 plus the bias. Code that uses the member directly sees the biased
  // value.
  static uint32_t PresenceWindow(F& f, uint32_t value, bool write) {
    if (!write) return f.presenceWindow_ - q6isp::core_cmd::kPresenceWindowBias;
    f.presenceWindow_ = value + q6isp::core_cmd::kPresenceWindowBias;
    return 0;
  }

  // `text` is the format string of the log line and gets one unsigned argument, so it must contain
  // exactly one matching conversion. Nothing is logged when there is no driver.
  static uint32_t StrobeSetting(F& f, void (CStrobeDriver::*setter)(uint32_t), uint32_t value,
                                const char* text) {
    if (f.strobe_ == nullptr) return 0;
    (f.strobe_->*setter)(value);
    CLogger::Print(text, value);
    return 0;
  }
  // The first argument of the setter is fixed at 0 and the limit goes in the second, cut to 16
  // bits. The log shows the uncut value: 0x12345 sets 0x2345 and prints 0x12345.
  static uint32_t StrobeLimit(F& f,
                              uint32_t (CStrobeDriver::*setter)(unsigned short, unsigned short),
                              uint32_t value, const char* text) {
    if (f.strobe_ == nullptr) return 0;
    (void)(f.strobe_->*setter)(0, static_cast<unsigned short>(value & 0xFFFF));
    CLogger::Print(text, value);
    return 0;
  }

  static const Row* Find(uint32_t id) {
    using P = eCoreProperty;
    using A = Access;
    using W = sPropertyWords;
    // A new row has to go in at its place by id, or the build stops at the assertion below. That
    // check lets equal ids pass, and the search then finds the first of them, so a second row with
    // the same id would have no effect.
    static constexpr Row kRows[] = {
        Act(P::kMipiRecovery, A::kReadWrite,
            [](F& f, uint32_t v, bool w) -> uint32_t {
              if (!w) return f.mipiRecoveryWord_;
              // Takes effect at the next frame end, where NewFrameProcessing compares it: 15
              // changes nothing, 16 releases the frame's metadata and statistics buffers and
              // unarms the sensor interface, and does so at each frame end until the word is
              // lowered.
              f.mipiRecoveryWord_ = v;
              return 0;
            }),
        Act(P::kMipiErrorSignal, A::kAny,
            [](F& f, uint32_t, bool) -> uint32_t {
              // Runs on a read as well, so merely querying this id signals the event.
              KS_signal(f.EventGet(q6isp::core::eCoreEvent::kMipiError));
              return 0;
            }),
        Act(P::kHostMetadataSection, A::kReadWrite, &HostMetadataSection),
        Word(P::kRawReprocessOption, &W::rawReprocessOption),
        Act(P::kHdrRatio, A::kReadWrite, &HdrRatio),
        Flag(P::kBlackLevelFlag, &W::blackLevelFlag),
        Act(P::kFrameSkipping, A::kReadWrite, &FrameSkipping),
        Act(P::kLpdpExternalFilter, A::kWrite,
            [](F& f, uint32_t v, bool) -> uint32_t {
              if (f.lpdp_ != nullptr) f.lpdp_->PHYExternalFilterEnable(v != 0 ? 1 : 0);
              return 0;
            }),
        Act(P::kFilterFlag50C, A::kAny,
            [](F& f, uint32_t v, bool) -> uint32_t {
              // A read stores its value argument too and answers 0, so the flag cannot be queried
              // through this id.
              f.props_.filterFlag50C = v != 0 ? 1 : 0;
              return 0;
            }),
        Act(P::kLpdpFlag, A::kWrite,
            [](F& f, uint32_t v, bool) -> uint32_t {
              if (f.lpdp_ != nullptr) f.lpdp_->ReadCoefficientsAtOffSet(v != 0);
              return 0;
            }),
        Act(P::kHostMetadataSectionInit, A::kAny,
            [](F& f, uint32_t, bool) -> uint32_t {
              f.HostMetadataSectionInit();
              return 0;
            }),
        Act(P::kStatisticsInterval, A::kReadWrite,
            [](F& f, uint32_t v, bool w) -> uint32_t {
              if (!w) return f.statisticsInterval_;
              // Zero is raised to 1, so this property cannot leave an interval of 0; after writing
              // 0 a read answers 1.
              f.statisticsInterval_ = v == 0 ? 1 : v;
              return 0;
            }),
        Unsupported(0x533),
        Unsupported(0x534),
        Unsupported(0x535),
        Unsupported(0x536),
        Act(P::kSensorTuningWord, A::kAny,
            [](F& f, uint32_t v, bool) -> uint32_t {
              if (f.sensor_ != nullptr) f.sensor_->SyncConfigSet(v);
              return 0;
            }),
        Unsupported(0x538),
        Act(P::kSensorTuningFlag, A::kAny,
            [](F& f, uint32_t v, bool) -> uint32_t {
              if (f.sensor_ != nullptr) f.sensor_->SyncFlagSet(v != 0);
              return 0;
            }),
        Word(P::kGainCap, &W::gainCap),
        Word(P::kExposureCap, &W::exposureCapUs),
        Act(P::kStopCapture, A::kReadWrite,
            [](F& f, uint32_t v, bool w) -> uint32_t {
              // Reads are answered here because StopCapture would treat them as writes.
              return w ? StopCapture(f, v, w) : f.props_.stopCapture;
            }),
        Act(P::kBioCapReplay, A::kAny, &BioCapReplay),
        Flag(P::kFrameEndFlag, &W::frameEndFlag),
        Act(P::kSyncMode, A::kWrite,
            [](F& f, uint32_t v, bool) -> uint32_t {
              if (f.sensor_ != nullptr)
                f.sensor_->SetSyncMode(static_cast<eImageSensorMultiSync>(v));
              return 0;
            }),
        Act(P::kDeviceReset, A::kWrite, &DeviceReset),
        // The replay's pacing rate is the replay control's frame rate (0: the frame's lines).
        Act(P::kReplayPacing, A::kReadWrite,
            [](F& f, uint32_t v, bool w) -> uint32_t {
              if (!w) return f.replay_.frameRate;
              f.replay_.frameRate = v;
              return 0;
            }),
        Flag(P::kHostMetadataFlag, &W::hostMetadataFlag),
        Unsupported(0x544),
        Unsupported(0x545),
        Word(P::kHostMetadataWord, &W::hostMetadataWord),
        Act(P::kFocusTuningA, A::kWrite,
            [](F& f, uint32_t v, bool) -> uint32_t {
              // Written straight into the device's open-loop parameters, 256 standing for 1.0.
              if (f.focus_ != nullptr)
                f.focus_->apsOpenLoop.velocity[0] = static_cast<float>(v) / kQ8;
              return 0;
            }),
        Act(P::kFocusTuningB, A::kWrite,
            [](F& f, uint32_t v, bool) -> uint32_t {
              if (f.focus_ != nullptr)
                f.focus_->apsOpenLoop.velocity[1] = static_cast<float>(v) / kQ8;
              return 0;
            }),
        Act(P::kFocusTuningFlag, A::kWrite,
            [](F& f, uint32_t v, bool) -> uint32_t {
              if (f.focus_ != nullptr) f.focus_->apsOpenLoop.ringingControl = v != 0 ? 1 : 0;
              return 0;
            }),
        Act(P::kFocusTuningC, A::kWrite,
            [](F& f, uint32_t v, bool) -> uint32_t {
              // The conversion starts from an unsigned word, so the delta can be zero or positive
              // but not negative.
              if (f.focus_ != nullptr)
                f.focus_->apsOpenLoop.positionDelta = static_cast<float>(v) / kQ8;
              return 0;
            }),
        Act(P::kSifrSkipRatio, A::kReadWrite,
            [](F& f, uint32_t v, bool w) -> uint32_t {
              if (f.sensor_ == nullptr) return 0;
              if (!w) return static_cast<uint32_t>(f.sensor_->SifrSkipRatioGet());
              // SifrDecide reads the sensor's ratio at each frame end: a value below 1 switches
              // the side stream off for that frame, provided the sensor supports changing the
              // ratio and no replay is running.
              f.sensor_->SifrSkipRatioSet(v);
              return 0;
            }),
        Word(P::kSifDmaWord, &W::sifDmaWord),
        Flag(P::kFilterFlag572, &W::filterFlag572),
        Word(P::kReplayMetadataWord, &W::replayMetadataWord),
        Word(P::kSifrBufferWord, &W::sifrBufferWord),
        Act(P::kRequestWord, A::kReadWrite, &RequestWord),
        Act(P::kSensorBus, A::kReadWrite, &SensorBus),
        Word(P::kSifErrorWord, &W::sifErrorWord),
        Act(P::kProjectorOptions, A::kReadWrite, &ProjectorOptions),
        Act(P::kStreamDebug, A::kReadWrite, &StreamDebug),
        Act(P::kPresenceWindow, A::kReadWrite, &PresenceWindow),
        Act(P::kProjectorSelection, A::kReadWrite,
            [](F& f, uint32_t v, bool w) -> uint32_t {
              if (!w) return f.props_.projectorSelection;
              // Counted from zero, unlike the selection through FrameSkipping: 2 here and 3 there
              // name the same row. It neither asks for a projector nor compares with the old
              // value, and uses FillerCountStore, not FillerCountSet.
              f.props_.projectorSelection = static_cast<uint8_t>(v);
              f.projector.FillerCountStore(f.props_.projectorSelection);
              return 0;
            }),
        Act(P::kFakeSensor, A::kWrite,
            [](F& f, uint32_t v, bool) -> uint32_t {
              (void)f.InstallFakeSensor(v);
              return 0;
            }),
        Act(P::kVisionRawResize, A::kReadWrite,
            [](F& f, uint32_t v, bool w) -> uint32_t {
              if (!w) return f.plain_.visionRawResize;
              f.plain_.visionRawResize = v != 0 ? 1 : 0;
              return 0;
            }),
        Flag(P::kFilterFlag5C1, &W::filterFlag5C1),
        Flag(P::kFilterFlag5C2, &W::filterFlag5C2),
        Act(P::kTofFlags, A::kReadWrite,
            [](F& f, uint32_t v, bool w) -> uint32_t {
              if (f.tofSensor_ == nullptr) return 0;
              // These are the property words' flags, so a write replaces the whole word, including
              // bit 0 that a bias write sets.
              if (!w) return f.props_.tofFlags;
              f.props_.tofFlags = v;
              return 0;
            }),
        Act(P::kTofVSet, A::kWrite,
            [](F& f, uint32_t v, bool) -> uint32_t {
              if (f.tofSensor_ == nullptr) return 0;
              uint32_t code = v;
              if (code == 0) {
                // Zero asks for the calibrated code. The structure is zeroed first, so if the
                // sensor fills in nothing, code 0 is passed on, not an indeterminate value.
                sTofCalData calibration{};
                (void)f.tofSensor_->TofCalDataGet(&calibration);
                code = calibration.VSET;
              }
              (void)f.TofVbdCtrlLoopGet().SetVSet(code);
              return 0;
            }),
        Act(P::kTofSpadBias, A::kReadWrite,
            [](F& f, uint32_t v, bool w) -> uint32_t {
              if (f.tofSensor_ == nullptr) return 0;
              if (!w) {
                // The control loop's bias is negative and the property carries its magnitude times
                // a million: -21.5 reads as 21500000. A saturating conversion is used because a
                // plain cast of a negative or too large float to an unsigned type is undefined.
                return base::SaturateCast<uint32_t>(-1'000'000.0f * f.TofVbdCtrlLoopGet().VSPAD());
              }
              // Only a write sets bit 0, and it does so before the new bias is handed over. The
              // word is converted to float before it is negated, since negating the unsigned word
              // would wrap; 21500000 becomes -21.5.
              f.props_.tofFlags |= 1;
              (void)f.TofVbdCtrlLoopGet().SetVSPAD(-static_cast<float>(v) / 1'000'000.0f);
              return 0;
            }),
        Act(P::kTofInternalFSync, A::kReadWrite,
            [](F& f, uint32_t v, bool w) -> uint32_t {
              if (f.tofSensor_ == nullptr) return 0;
              if (!w) return f.TofGetInternalFSync();
              f.TofSetInternalFSync(v);
              return 0;
            }),
        Act(P::kTofInternalFSyncRate, A::kReadWrite,
            [](F& f, uint32_t v, bool w) -> uint32_t {
              if (f.tofSensor_ == nullptr) return 0;
              if (!w) return f.TofGetInternalFSyncFPS();
              f.TofSetInternalFSyncFPS(v);
              return 0;
            }),
        Act(P::kTofLaserIntensityScale, A::kWrite,
            [](F& f, uint32_t v, bool) -> uint32_t {
              // Needs both devices, because the scale goes through the strobe driver. The value is
              // in thousandths: 1000 is full scale 1.0 and 500 is 0.5.
              if (f.tofSensor_ != nullptr && f.strobe_ != nullptr) {
                (void)f.strobe_->TofSetLaserIntensityScale(static_cast<float>(v) / 1000.0f);
              }
              return 0;
            }),
        Act(P::kTofPllMultiplier, A::kWrite,
            [](F& f, uint32_t v, bool) -> uint32_t {
              if (f.tofSensor_ != nullptr)
                f.tofSensor_->TofPllVtMpySet(static_cast<uint16_t>(v), true);
              return 0;
            }),
        Act(P::kTofSensorSpecial, A::kWrite,
            [](F& f, uint32_t v, bool) -> uint32_t {
              if (f.tofSensor_ != nullptr) (void)f.tofSensor_->SpecialFn(4, v, 0, 0);
              return 0;
            }),
        Act(P::kTofFrameConfigLaser, A::kWrite,
            [](F& f, uint32_t v, bool) -> uint32_t {
              if (f.tofSensor_ != nullptr) f.TofUseFrameConfigLaserIntensity(v != 0);
              return 0;
            }),
        Act(P::kSidebandDisable, A::kAny,
            [](F& f, uint32_t v, bool) -> uint32_t {
              if (f.sensor_ != nullptr) f.sensor_->SidebandDisable(v);
              return 0;
            }),
        Act(P::kFocusArcControl, A::kAny,
            [](F& f, uint32_t v, bool) -> uint32_t {
              if (f.focus_ != nullptr) (void)f.focus_->FocusARCControlSet(v);
              return 0;
            }),
        Act(P::kFocusDacLimiting, A::kAny,
            [](F& f, uint32_t v, bool) -> uint32_t {
              if (f.focus_ != nullptr) f.focus_->FocusDACLimitingEnable(v != 0);
              return 0;
            }),
        Act(P::kFocusIsrcEnable, A::kAny,
            [](F& f, uint32_t v, bool) -> uint32_t {
              if (f.focus_ != nullptr) (void)f.focus_->FocusISRCEnableSet(v != 0);
              return 0;
            }),
        Act(P::kFocusEnable, A::kAny,
            [](F& f, uint32_t v, bool) -> uint32_t {
              // Two values share the word: any bit of the low half enables, and the high half is
              // passed as the second argument. 0x00120001 enables with 0x12, while 0x00120000
              // disables with 0x12.
              if (f.focus_ != nullptr) {
                (void)f.focus_->FocusEnable((v & 0xFFFF) != 0, static_cast<uint16_t>(v >> 16));
              }
              return 0;
            }),
        Act(P::kProjectorScriptEnable, A::kAny,
            [](F& f, uint32_t v, bool) -> uint32_t {
              // Zero does nothing; this property does not switch the script off again.
              if (v != 0) (void)f.projector.ProjectorScriptEnable();
              return 0;
            }),
        Act(P::kFocusMacroLimiting, A::kAny,
            [](F& f, uint32_t v, bool) -> uint32_t {
              if (f.focus_ != nullptr) f.focus_->FocusMacroLimitingMode(v);
              return 0;
            }),
    };
    // Checked at compile time, because the binary search below gives wrong results on an unsorted
    // table.
    static_assert(std::ranges::is_sorted(kRows, {}, [](const Row& row) { return row.id; }));
    const auto* row = std::ranges::lower_bound(kRows, static_cast<eCoreProperty>(id), {}, &Row::id);
    // The search gives the first row whose id is not below the wanted one, which for an unknown id
    // is the next higher row or the end. The end is tested first, as it must not be dereferenced.
    return row != std::end(kRows) && row->id == static_cast<eCoreProperty>(id) ? row : nullptr;
  }

  // The debug entry is the only strobe property that can be read, so it is handled before reads
  // are turned away. Other reads and unknown ids answer 0.
  static uint32_t Strobe(F& f, uint32_t id, uint32_t v, bool write) {
    if (f.strobe_ == nullptr) return 0;
    using P = eCoreProperty;
    switch (static_cast<P>(id)) {
      case P::kStrobeDebugEntry:
        if (!write) return f.strobe_->DebugEntryGet();
        f.strobe_->SetDebugEntry(v);
        return 0;
      default:
        break;
    }
    if (!write) return 0;
    switch (static_cast<P>(id)) {
      case P::kStrobeNtcEnable:
        // Reduced to 0 or 1 before the call, so the log line shows the reduced value and not the
        // written one.
        return StrobeSetting(f, &CStrobeDriver::NTCEnableSet, v != 0 ? 1 : 0,
                             "ISP_PROPERTY_IC_STROBE_NTC_ENABLE: value: 0x%x\n");
      case P::kStrobeNtcOverride:
        return StrobeSetting(f, &CStrobeDriver::NTCOverrideSet, v,
                             "ISP_PROPERTY_IC_STROBE_NTC_OVERRIDE: value: 0x%x\n");
      case P::kStrobeIvfmOverride:
        return StrobeSetting(f, &CStrobeDriver::IVFMOverrideSet, v,
                             "ISP_PROPERTY_IC_STROBE_IVFM_OVERRIDE: value: 0x%x\n");
      case P::kStrobeMainFlashCurrent:
        return StrobeLimit(f, &CStrobeDriver::LEDMainFlashCurrentLimitSet, v,
                           "ISP_PROPERTY_IC_STROBE_STROBE_CURRENT_OVERRIDE: value: 0x%x\n");
      case P::kStrobePreFlashCurrent:
        return StrobeLimit(f, &CStrobeDriver::LEDPreFlashCurrentLimitSet, v,
                           "ISP_PROPERTY_IC_STROBE_PREFLASH_CURRENT_OVERRIDE: value: 0x%x\n");
      case P::kStrobeTorchCurrent:
        return StrobeLimit(f, &CStrobeDriver::LEDTorchCurrentLimitSet, v,
                           "ISP_PROPERTY_IC_STROBE_MOVIETORCH_CURRENT_OVERRIDE: value: 0x%x\n");
      case P::kStrobeFlashlightCurrent:
        return StrobeLimit(f, &CStrobeDriver::LEDFlashlightCurrentLimitSet, v,
                           "ISP_PROPERTY_IC_STROBE_FLASHLIGHT_CURRENT_OVERRIDE: value: 0x%x\n");
      case P::kStrobeTxPinForceDisable:
        return StrobeSetting(f, &CStrobeDriver::TxPinForceDisableSet, v,
                             "ISP_PROPERTY_IC_STROBE_TX_PIN_FORCE_DISABLE: value: 0x%x\n");
      default:
        return 0;
    }
  }
};

// A write answers 0 whether it was stored, refused, unsupported or unknown, so a caller that needs
// certainty has to read back where the property allows it.
unsigned int CImageCaptureCore::PropertyAccess(unsigned int property, unsigned int value,
                                               bool write) {
  // Step 1.
  if (property >= static_cast<uint32_t>(eCoreProperty::kStrobeFirst)) {
    // This range has no upper limit: every id from the first strobe id on ends here, and unknown
    // ones are answered by Strobe's default case.
    return PropertyTable::Strobe(*this, property, value, write);
  }
  // Step 2.
  if (property >= q6isp::core_cmd::kCorePropertyFirst &&
      property <= q6isp::core_cmd::kCorePropertyLast) {
    const PropertyTable::Row* row = PropertyTable::Find(property);
    // An id inside the range but without a row is answered silently, whereas the ids listed as
    // unsupported are logged.
    if (row == nullptr) return 0;
    // Keeps reads away from write-only actions, which ignore the direction and would carry out the
    // write with the read's value.
    if (row->access == PropertyTable::Access::kWrite && !write) return 0;
    if (row->word != nullptr) {
      if (!write) return props_.*(row->word);
      props_.*(row->word) = value;
      return 0;
    }
    if (row->flag != nullptr) {
      if (!write) return props_.*(row->flag);
      // Any non-zero value is stored as 1, so a written 7 reads back as 1; the word rows above
      // keep all 32 bits.
      props_.*(row->flag) = value != 0 ? 1 : 0;
      return 0;
    }
    // Has to come before the action call, because these rows carry a null action.
    if (row->unsupported) {
      VRN_LOG_AT(DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
                 "Property not supported: 0x%x\n", property);
      return 0;
    }
    return row->action(*this, value, write);
  }
  // Step 3.
  if (property == static_cast<uint32_t>(eCoreProperty::kProjectorGuard) && write &&
      StrobeIsProjector()) {
    (void)strobe_->SpecialFn(kProjectorGuardFunction, q6isp::kProjectorGuardWord, 0,
                             kProjectorGuardTimeoutMs);
  }
  // Step 4.
  return 0;
}
