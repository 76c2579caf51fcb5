// The rear group's algorithm results: an exposure result reaches its camera and the slaves it
// names, the flash sequence hears of focus and white balance done, the statistics master's white
// balance carries the other cameras' gains, principal-point updates go to the lens pair; and at
// the master's frame end every waiting sync slave gets the hardware-sync master's exposure,
// matched to its own sensor.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/Distortion/CDistDrv.h"
#include "q6isp/drivers/Distortion/CDistMultiDrv.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/Algorithm/3A/sAWBMetaData.h"
#include "q6isp/filters/Algorithm/AF/sAFMetaData.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/Q8/CImageCaptureQ8MultiSyncCams.h"
#include "q6isp/filters/IC/Q8/exposure_matching.h"
#include "q6isp/filters/IC/Q8/sensor_sync_timing.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"

namespace q6isp::ic {
namespace {

constexpr char kLogSource[] = "./q6isp/filters/IC/Q8/CImageCaptureQ8MultiSyncCams";

namespace pin {
// These numbers are a pin's place within one camera's block of input pins, not global pin indices;
// BufferProcessor takes the remainder of the index before comparing.
inline constexpr size_t kExposure = 0;
inline constexpr size_t kFocus = 1;
inline constexpr size_t kWhiteBalance = 2;
inline constexpr size_t kPrincipalFirst = 9;
inline constexpr size_t kPrincipalSecond = 10;
}  // namespace pin

/// A principal-point update as the message's extra data carries it: three doubles and a tag.
constexpr size_t kPrincipalUpdateBytes = 3 * sizeof(double) + sizeof(uint16_t);

// MultiAeControl clamps the message's slave count to this, so a larger count never walks past the
// entries it may use.
constexpr size_t kMaxSlaveEntries = 2;
// ORed into a matched slave's status, which sets bits 1 to 7 and leaves bit 0 as the earlier steps
// left it.
constexpr uint16_t kMatchedFlags = 0xFE;

}  // namespace

// ---- Input pins ----

void CImageCaptureQ8MultiSyncCams::BufferProcessor(size_t index, std::span<CBuffer*> buffers,
                                                   std::span<std::byte> extra) {
  // A pin index is camera * kCameraInputPins + port, so the quotient picks the camera and the
  // remainder the port within it.
  const size_t camera = index / kCameraInputPins;
  const size_t port = index % kCameraInputPins;
  CImageCaptureCore* core = Core(camera);
  CBuffer* first = buffers.empty() ? nullptr : buffers[0];
  // Without a core filter for this camera no result can be applied here, so the base class takes
  // the buffers untouched.
  if (core == nullptr) {
    CImageCaptureMultiCamWrapper::BufferProcessor(index, buffers, extra);
    return;
  }
  switch (port) {
    case pin::kExposure: {
      if (first == nullptr) break;
      const std::span<std::byte> data = first->DataGet(0);
      auto* result = reinterpret_cast<q6isp::sAEMetaDataExt*>(data.data());
      // The size test stands first so that the status is not read from a shorter block. A short
      // result or one with status 0 leaves by break and goes to the base class, still unreleased.
      if (data.size() < sizeof(q6isp::sAEMetaData) || result->core.status == 0) break;
      // Free running, the result concerns its own camera only. In the other modes it may also name
      // slaves, which MultiAeControl serves from the same buffer.
      if (syncState_ == multisync_mode::kFree) {
        (void)core->AeControl(data.size(), result, false);
      } else {
        MultiAeControl(camera, data.size(), result);
      }
      // The exposure result ends here. It never reaches the base class, so this path has to give
      // the buffer back itself.
      first->Release();
      return;
    }
    // Focus and white balance results are only read on the way through: after the signal they
    // still go to the base class below, so they must not be released here.
    case pin::kFocus:
      if (first != nullptr) FocusResultSignal(*first);
      break;
    case pin::kWhiteBalance:
      if (first != nullptr) WhiteBalanceResultDistribute(camera, *first);
      break;
    case pin::kPrincipalFirst:
    case pin::kPrincipalSecond:
      // The update travels in the message's extra data, not in a buffer; buffers that come with it
      // are released unread.
      PrincipalPointUpdate(camera, extra);
      for (CBuffer* buffer : buffers) {
        if (buffer != nullptr) buffer->Release();
      }
      return;
    default:
      break;
  }
  CImageCaptureMultiCamWrapper::BufferProcessor(index, buffers, extra);
}

// The flash sequence may run on another camera than the one that focused, so each streaming rear
// camera is told, not just the sender. A result that is too short or not yet done signals nothing.
void CImageCaptureQ8MultiSyncCams::FocusResultSignal(const CBuffer& result) {
  const std::span<std::byte> data = result.DataGet(0);
  if (data.size() < sizeof(q6isp::sAFMetaData)) return;
  const auto& focus = *reinterpret_cast<const q6isp::sAFMetaData*>(data.data());
  if (focus.afDoneReport == 0) return;
  for (size_t i = 0; i < kRearCameras; ++i) {
    if (members_[i].SensorStreaming()) Core(i)->SignalFlashAFDone(focus.afDoneReport != 0);
  }
}

// Two independent jobs with separate conditions: the flash signal needs a finished result from the
// master channel, while the slave gains need only that the sender is the group's statistics
// master. Gains therefore go out even while white balance is still converging.
void CImageCaptureQ8MultiSyncCams::WhiteBalanceResultDistribute(size_t camera,
                                                                const CBuffer& result) {
  const std::span<std::byte> data = result.DataGet(0);
  if (data.size() < sizeof(q6isp::sAWBMetaData)) return;
  const auto& awb = *reinterpret_cast<const q6isp::sAWBMetaData*>(data.data());
  CImageCaptureCore* core = Core(camera);
  // In statistics master mode one channel is master for the whole system; otherwise the master is
  // looked up for this camera's own channel.
  const uint32_t channel = core->CameraChannelGet();
  const uint32_t masterChannel =
      StatsMasterModeOn() ? StatsMasterChannelGet() : MasterChannelGet(channel);
  if (awb.done != 0 && channel == masterChannel) {
    for (size_t i = 0; i < kRearCameras; ++i) {
      if (members_[i].SensorStreaming()) Core(i)->SignalFlashAWBDone(awb.done != 0);
    }
  }
  // From here on the comparison is by rear index, not by channel as above.
  if (camera != group_.StatsMasterGet()) return;
  for (size_t i = 0; i < kRearCameras; ++i) {
    if (i == camera || !members_[i].HasSensor()) continue;
    // The message's slave blocks are ordered by camera channel, so the rear index has to be
    // translated first.
    const q6isp::sSlaveCameraAWBParam& block = awb.slave[kRearCameraChannels[i]];
    // A block that is not marked valid leaves that camera's present gains in force.
    if (block.valid != 0) Core(i)->SlaveAWBGainUpdate(&block);
  }
}

// Finds the lens pair that the camera belongs to and hands its distortion driver the new offset
// and scale. The message must hold at least 26 bytes: three doubles of 8 and a tag of 2.
void CImageCaptureQ8MultiSyncCams::PrincipalPointUpdate(size_t camera, std::span<std::byte> extra) {
  if (distMulti_ == nullptr || extra.size() < kPrincipalUpdateBytes) return;
  const uint32_t cam = CDistMultiDrv::ChannelToDistCamIdx(kRearCameraChannels[camera]);
  // The lookups below take a distortion camera index, so a channel that maps to none in range is
  // logged and dropped first.
  if (cam >= kRearCameras) {
    VRN_ERROR("%s: %s: Invalid param cam %u", NameGet(), "GetFirstPairByCam", cam);
    return;
  }
  // Lens type 1 is tried first and type 0 only if that finds no pair; with neither the update is
  // dropped without a log entry.
  uint32_t pair = distMulti_->GetFirstPairByCamLensType(cam, 1, false);
  if (pair == CDistMultiDrv::kNone) pair = distMulti_->GetFirstPairByCamLensType(cam, 0, false);
  if (pair == CDistMultiDrv::kNone) return;
  // Copied field by field because the message is packed and may be unaligned; a struct of three
  // doubles and a 16-bit tag would normally be padded to 32 bytes. The values stay in principal_
  // even when the pair's driver turns out to be absent.
  std::memcpy(&principal_.offsetX, extra.data(), sizeof(double));
  std::memcpy(&principal_.offsetY, extra.data() + sizeof(double), sizeof(double));
  std::memcpy(&principal_.scale, extra.data() + 2 * sizeof(double), sizeof(double));
  std::memcpy(&principal_.tag, extra.data() + 3 * sizeof(double), sizeof(uint16_t));
  CDistDrv* driver = distMulti_->Pair(pair);
  if (driver == nullptr) {
    VRN_ERROR("%s: %s: Pair %u %s not instantiated", NameGet(), "UpdatePrincipalOffsetAndPFLScale",
              pair, pair == 0 ? "TeleWide" : "WideSWide");
    return;
  }
  driver->UpdatePrincipalOffsetAndPFLScale(static_cast<float>(principal_.offsetX),
                                           static_cast<float>(principal_.offsetY),
                                           static_cast<float>(principal_.scale), principal_.tag);
}

// ---- Result distribution ----

void CImageCaptureQ8MultiSyncCams::MultiAeControl(size_t camera, size_t size,
                                                  q6isp::sAEMetaDataExt* result) {
  // Applies one result to its own camera first, then rewrites the same record in place for each
  // slave entry and applies it again. Fields that are not rewritten keep the values of the sending
  // camera.
  if (size == 0) return;
  q6isp::sAEMetaData& r = result->core;
  sAEMultiCameraSlaves& multi = MultiCameraSlavesOf(*result);
  // A negative count becomes 0 and a large one 2: -1 gives no slaves, 5 gives two.
  const size_t slaves =
      std::min<size_t>(static_cast<size_t>(std::max<int32_t>(multi.count, 0)), kMaxSlaveEntries);
  // All entries are checked before anything is applied. One unknown channel drops the whole
  // result, for the sending camera too, and the second loop can then use RearCameraOf without
  // testing for a negative index.
  for (size_t k = 0; k < slaves; ++k) {
    const int slave = RearCameraOf(SlaveChannelOf(multi.entries[k]));
    if (slave < 0) {
      LogInvalidChannel(static_cast<int64_t>(SlaveChannelOf(multi.entries[k])));
      return;
    }
    const auto s = static_cast<size_t>(slave);
    // This only logs a slave that has started capture but not delivered a frame; the second loop
    // is what leaves it out.
    if (members_[s].HasSensor() && group_.RecordGet(s).captureStarted != 0 &&
        !members_[s].DeliveredFrames()) {
      VRN_WARNING("%s: Slave channel starting, received AE updates from ch %u", Core(s)->NameGet(),
                  Core(camera)->CameraChannelGet());
    }
  }
  (void)Core(camera)->AeControl(size, result, false);
  // Kept because the one record passes through AeControl repeatedly; each slave gets this status
  // back instead of what the previous call may have left.
  const uint16_t flags = r.status;
  // While a capture sequence is active the slaves take no exposure from this path.
  if (q6isp::CaptureBlockOf(r).sequenceActive != 0) return;
  for (size_t k = 0; k < slaves; ++k) {
    // Taken by value, so that the writes to the record and the AeControl call cannot alter the
    // entry in use.
    const q6isp::SlaveUpdateParams entry = multi.entries[k];
    const auto s = static_cast<size_t>(RearCameraOf(SlaveChannelOf(entry)));
    if (!members_[s].SensorStreaming() || !members_[s].DeliveredFrames()) continue;
    r.vFrameSize = entry.frameLength;
    r.exposure = entry.exposure;
    r.analogGain = entry.analogGain;
    r.digitalGain = entry.digitalGain;
    r.sifrExposure = entry.sifrExposure;
    r.sifrAnalogGain = entry.sifrAnalogGain;
    // The entry's second digital gain goes into the record's ISP gain field, not into a digital
    // gain field.
    r.sifrIspGain = entry.sifrDigitalGain;
    r.sifrRDOffset = entry.sifrRDOffset;
    r.sifrSkip = entry.sifrSkip;
    r.sifrOn = entry.sifrOn;
    r.extraGain = entry.extraGain;
    result->sifrValue = entry.sifrValue;
    r.currentEIT = entry.EIT;
    // The split readout setting belongs to the sending camera's sensor and must not carry over to
    // a slave.
    r.splitPDOn = 0;
    r.status = flags;
    (void)Core(s)->AeControl(size, result, false);
  }
}

// ---- The slaves' exposure at the master's frame end ----

void CImageCaptureQ8MultiSyncCams::MasterSlaveSynchronousUpdate() {
  // Counted before the checks below, so the number advances even when no slave is updated.
  // SyncWordsTag puts it into the sync words right after this call.
  ++syncFrameCount_;
  if (machine_ == nullptr || CFSM::Get(machine_) != multisync_state::kSynchronised ||
      syncState_ == multisync_mode::kFree) {
    return;
  }
  // The reference is the camera that drives the hardware sync, which need not be the group's
  // master that leads the frame events.
  const size_t clock = group_.HwSyncMasterGet();
  CImageCaptureCore* master = Core(clock);
  if (master == nullptr || master->ImageSensorGet() == nullptr ||
      master->FrameRecordGet() == nullptr) {
    return;
  }
  const q6isp::sAEMetaData applied = q6isp::AERecordOf(master->FrameRecordGet()->exposure);
  for (size_t s = 0; s < kRearCameras; ++s) {
    CImageCaptureCore* slave = Core(s);
    // What remains are slaves whose core is started but whose sensor does not stream yet: those
    // waiting for their first synchronised exposure. A slave that already streams gets its
    // exposure through MultiAeControl.
    if (s == clock || slave == nullptr || !slave->StreamingGet() || !members_[s].HasSensor() ||
        members_[s].SensorStreaming()) {
      continue;
    }
    q6isp::sAEMetaData update{};
    slave->SaveExposureParams(&update, &applied);
    // Cleared so that the status shows only what the matching below sets.
    update.status = 0;
    // Relative to the clock camera: ratios of 1.5 for the slave and 1.0 for the clock camera give
    // 1.5.
    const float ratio = group_.ExposureRatioGet(s) / group_.ExposureRatioGet(clock);
    SlaveExposureMatch(clock, s, applied, update, ratio);
    // The gains and exposure go to the sensor before StartStreamingSlave, so that its first frame
    // can already use the matched values.
    CImageSensor* sensor = slave->ImageSensorGet();
    sensor->SifrSkipRatioSet(update.sifrSkip);
    uBTColorEntry16 gain{};
    uBTColorEntry16 second{};
    // Both channels take the same gain; the first entry is for the main readout, the second for
    // the sifr readout.
    gain.channel[0] = gain.channel[1] = update.analogGain;
    second.channel[0] = second.channel[1] = update.sifrAnalogGain;
    (void)sensor->AnalogGainUpdate(gain, second);
    // Read, changed and written back, so that only the two sifr fields of the slave's applied
    // settings change.
    if (q6isp::sMetaData* record = slave->FrameRecordGet()) {
      q6isp::sAEMetaData slaveApplied = q6isp::AERecordOf(record->exposure);
      slaveApplied.sifrSkip = update.sifrSkip;
      slaveApplied.sifrExposure = update.sifrExposure;
      q6isp::AERecordSet(record->exposure, slaveApplied);
    }
    (void)sensor->ExposureWithTotalVUpdate(update.vFrameSize, update.sifrRDOffset, update.exposure,
                                           update.sifrExposure);
    (void)slave->StartStreamingSlave(update.vFrameSize, update.exposure, update.analogGain);
  }
}

// Turns the clock camera's applied exposure into one the slave's sensor can run. ExposureMatching
// does the main part on a reduced copy, the sifr readout is then fitted into the frame, and the
// slave's own adjustments run last on the full record. Both cameras need a sensor; the caller has
// checked that.
void CImageCaptureQ8MultiSyncCams::SlaveExposureMatch(size_t clock, size_t s,
                                                      const q6isp::sAEMetaData& applied,
                                                      q6isp::sAEMetaData& update, float ratio) {
  CImageCaptureCore* master = Core(clock);
  CImageCaptureCore* slave = Core(s);
  CImageSensor& slaveSensor = *slave->ImageSensorGet();
  const SensorSyncTiming masterTiming(*master->ImageSensorGet());
  const SensorSyncTiming slaveTiming(slaveSensor);
  // Without a record the slave's applied settings count as all zero, which also rules out the sifr
  // path below.
  const q6isp::sMetaData* slaveRecord = slave->FrameRecordGet();
  const q6isp::sAEMetaData slaveApplied =
      slaveRecord != nullptr ? q6isp::AERecordOf(slaveRecord->exposure) : q6isp::sAEMetaData{};
  // The slave reads its frame out whole: the master's split readout is not its own.
  update.splitPDOn = 0;
  // `m` stays the master's reference; `e` is the working copy, and nothing of it reaches `update`
  // until SyncExposureSet.
  const sSyncExposure m = SyncExposureOf(applied);
  sSyncExposure e = SyncExposureOf(update);
  // Steps 1 to 7 as the pair's matching runs them; the core line's second readout follows.
  sMatchSettings settings{
      .exposureRatio = ratio,
      .maxExposureRatio = group_.SplitRatioGet(),
      .eightMsRule = clock == 1,
      .exposureCapUs = slave->PropertyAccess(0x53B, 0, false),
      .gainCap = slave->PropertyAccess(0x53A, 0, false),
      .appliedExposure = slaveApplied.exposure,
      .appliedGainFactor = static_cast<double>(slaveApplied.analogGain) * slaveApplied.digitalGain *
                           q6isp::CaptureBlockOf(slaveApplied).sensorDigitalGain.get() / 16777216.0,
      .sifr = false,
      // The slave follows the hardware-sync master's frame sync: its own frame ends earlier.
      .masterIsCamSyncState1 = syncState_ == multisync_mode::kSynchronised,
      .keepSifr = true};
  // The applied gain factor in the settings is divided by 16777216, which is 256 * 256 * 256, so
  // three gains of 256 come to 1.0.
  ExposureMatching(masterTiming, slaveTiming, m, e, ratio, settings);
  // The master's flicker setting with the slave's clock, because the period is used below to round
  // the slave's exposure in its own clock ticks.
  const uint32_t period = FlickerPeriod(slaveTiming.ClockGet(), m.flicker);
  const uint32_t readoutUs = SifrReadoutTimeUs(group_.GroupFrameRateGet(), slave->FrameRateGet());
  const float lineTime = slaveSensor.LineTimeGet();
  // Readout time as a number of slave lines: 4000 at a line time of 10 gives 400. A line time of
  // zero gives 0 lines instead of a division by zero.
  const uint32_t lines =
      lineTime > 0.0F ? base::SaturateCast<uint32_t>(static_cast<float>(readoutUs) / lineTime) : 0;
  const uint32_t offset = slaveSensor.SifrReadoutOffsetQuery(lines);
  const uint32_t margin = slaveSensor.ExposureMarginGet();
  const uint64_t lineLength = slaveTiming.LineLengthGet();
  // Both cameras must have sifr in their applied settings, and the master must have it switched on
  // or skipping.
  const bool sifrPath = slaveApplied.sifrPresent != 0 && applied.sifrPresent != 0 &&
                        (applied.sifrSkip != 0 || applied.sifrOn != 0);
  if (sifrPath) {
    e.sifrLine = offset;
    // Ticks left for the main exposure after the sifr lines and the margin. A frame of 3000 lines,
    // offset 400, margin 8 and line length 1000 leave 2592 * 1000 = 2592000. The comparison keeps
    // the unsigned subtraction from wrapping in a short frame.
    const uint64_t room =
        e.frameLength > offset + margin ? (e.frameLength - offset - margin) * lineLength : 0;
    if (e.exposure > room) {
      const uint32_t before = e.exposure;
      e.exposure = static_cast<uint32_t>(room);
      // Rounded down to whole flicker periods, and the gain makes up the loss. With room 2592000
      // and period 1000000, an exposure of 3000000 becomes 2000000 and a gain of 256 becomes 256 *
      // 3 / 2 = 384. An exposure shorter than one period is not rounded.
      if (period != 0 && e.exposure > period) e.exposure -= e.exposure % period;
      e.analogGain =
          e.exposure != 0 ? static_cast<uint32_t>(uint64_t{e.analogGain} * before / e.exposure) : 0;
    }
    // The sifr exposure has to fit into its own offset less the margin: (400 - 8) * 1000 = 392000
    // ticks in the example above.
    const uint64_t maxSifr = offset > margin ? (offset - margin) * lineLength : 0;
    SetSifrParam(e, 0.25F, static_cast<uint32_t>(maxSifr), period);
    // Taken from the master unchanged, so that both cameras follow the same skip pattern.
    e.sifrSkip = m.sifrSkip;
    e.sifrEnable = m.sifrEnable;
    e.sifrWord = m.sifrWord;
  }
  // Has to precede the two adjustments, which work on the full record.
  SyncExposureSet(update, e);
  slave->AdjustExposure(&update, true);
  slave->AdjustAEGains(&update);
  // Computed after the adjustments so that it describes the final exposure: 6000000 ticks at
  // 600000000 Hz are 10000 microseconds. The product needs 64 bits, since 32 would overflow above
  // 4294 ticks.
  const uint64_t clockHz = slaveTiming.ClockGet();
  q6isp::CaptureBlockOf(update).exposureUs =
      static_cast<uint32_t>(base::DivideOrZero(uint64_t{update.exposure} * 1'000'000, clockHz));
  // Without the sifr path the fields still get consistent values: a quarter of the offset's lines
  // as exposure (400 * 1000 / 4 = 100000) and the main readout's gains. This comes after
  // AdjustAEGains because it copies the adjusted gains.
  if (!sifrPath) {
    update.sifrRDOffset = offset;
    update.sifrAnalogGain = update.analogGain;
    update.sifrExposure = static_cast<uint32_t>(uint64_t{offset} * lineLength / 4);
    update.sifrIspGain = update.digitalGain;
    update.sifrDigitalGain = q6isp::CaptureBlockOf(update).sensorDigitalGain.get();
  }
  update.status = static_cast<uint16_t>(update.status | kMatchedFlags);
}

}  // namespace q6isp::ic
