// Streaming of the IMX590: start with the bias-monitor spots of the calibration image, stop,
// pause, and the I2C-triggered frame sync. A trigger with a reference time arms a one-shot ISP
// timer for the rest of the period; the frame-sync task, one priority above its creator, then
// spins on the ISP time code to the deadline and fires the trigger until the sensor takes it.
#include <cstring>

#include "hal/cpu.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/IMX590/CImageSensorIMX590.h"
#include "q6isp/drivers/SENSOR/IMX590/imx590_cache.h"
#include "q6isp/drivers/SENSOR/IMX590/wire/imx590.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/pools.h"

namespace {

// Controls streaming and frame timing, with `streaming` as the flag that ties the paths together.
// Starting needs a calibration image, programs the monitor spots and selects the sync source;
// stopping clears the flag and gives the timer back. In between, a trigger with a reference time
// wakes FSyncTask through fsyncSemaphore, directly or from the timer interrupt, and the task
// ignores wake-ups while the flag is clear. The period and PLL multiplier setters store values
// that later triggers, start-ups and output conversions use.
constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX590/imx590_streaming";
constexpr uint8_t kNotProgrammed = 0xFF;
/// ISP time-code counts a microsecond.
constexpr uint64_t kCountsPerUs = 6;
constexpr uint32_t kFakeSyncOff = 0xFFFF'FFFF;
constexpr unsigned kTriggerTimeout = 1;

bool IsExternalSync(uint32_t mode) { return mode == 2 || mode == 3; }

}  // namespace

uint32_t CImageSensorIMX590::StreamingStart() {
  // ProgramVbdSpots reads the calibration image, so without one the start fails before any
  // register is written.
  if (externalNvm == nullptr) {
    VRN_ERROR("IMX590 StreamStart: NVM not initualized!\n");
    return 1;
  }
  ProgramVbdSpots();
  const bool external = IsExternalSync(tofSyncMode);
  CLogger::Print("%s StartStreaming sync %s\n", NameGet(), external ? "Ext" : "I2C");
  (void)WriteByteFired(imx590::reg::kStandby, 0);
  (void)WriteByteFired(imx590::reg::kStandby, 0);
  ISP_delay(0, 1);
  if (external) {
    (void)WriteByteFired(imx590::reg::kSyncSource, 0);
    (void)WriteByteFired(imx590::reg::kManualTrigger, 0);
  } else {
    if (!IsES1()) (void)WriteByteFired(imx590::reg::kSyncOutput, 0);
    (void)WriteByteFired(imx590::reg::kSyncSource, 1);
    const int mode = currentConfig;
    // The trigger write requests a first frame; settings 4, 5, 12 and 13 start without it.
    if (mode != 4 && mode != 5 && mode != 12 && mode != 13) {
      (void)WriteByteFired(imx590::reg::kManualTrigger, 1);
    }
  }
  streaming = 1;
  return 0;
}

void CImageSensorIMX590::ProgramVbdSpots() {
  if (IsES1()) {
    if (CalByte(2682) == kNotProgrammed) {
      CLogger::Print("VBD-SPX: NVM not programmed, using defaults...\n");
      return;
    }
    // The image holds both X bytes before both BM bytes, while the registers alternate them:
    // offsets 2682, 2684, 2683 and 2685 go to 0x0038 to 0x003B in that order.
    CLogger::Print("VBD-SPX SP0:X=%d,BM=%d SP1:X=%d,BM=%d\n", CalByte(2682), CalByte(2684),
                   CalByte(2683), CalByte(2685));
    (void)WriteByte(imx590::reg::kVbdSpotEs1, CalByte(2682));
    (void)WriteByte(imx590::reg::kVbdSpotEs1 + 1, CalByte(2684));
    (void)WriteByte(imx590::reg::kVbdSpotEs1 + 2, CalByte(2683));
    (void)WriteByte(imx590::reg::kVbdSpotEs1 + 3, CalByte(2685));
    return;
  }
  // Byte 4 of the image selects its layout. Up to 63, mask and spots sit together at 354 to 371;
  // above that, they are spread over 2680 to 2685, 2702 to 2709 and 15340 to 15343.
  if (CalByte(4) > 63) {
    ProgramVbdSpotsEs2(2682, 2680, true);
  } else {
    ProgramVbdSpotsEs2(356, 354, false);
  }
}

/// `testByte` holds spot 0's X (0xFF when not programmed), `maskByte` the big-endian mask word.
void CImageSensorIMX590::ProgramVbdSpotsEs2(uint16_t testByte, uint16_t maskByte,
                                            bool secondLayout) {
  if (CalByte(testByte) == kNotProgrammed) {
    CLogger::Print("VBD-SPX: NVM not programmed, using defaults...\n");
    return;
  }
  CLogger::Print("VBD-SPX SP0:X=%d,SP1:X=%d,BM=0x%x\n", CalByte(testByte), CalByte(testByte + 1),
                 unsigned{CalWordBE(maskByte)});
  uint16_t reg = imx590::reg::kVbdSpots;
  // Both layouts fill the same 16 registers, 0x0050 to 0x005F: one gathers 4 + 8 + 4 bytes from
  // three places, the other copies 16 in a row.
  if (secondLayout) {
    for (uint32_t offset = 2682; offset <= 2685; ++offset) (void)WriteByte(reg++, CalByte(offset));
    for (uint32_t offset = 2702; offset <= 2709; ++offset) (void)WriteByte(reg++, CalByte(offset));
    for (uint32_t offset = 15340; offset <= 15343; ++offset) {
      (void)WriteByte(reg++, CalByte(offset));
    }
  } else {
    for (uint32_t offset = 356; offset <= 371; ++offset) (void)WriteByte(reg++, CalByte(offset));
  }
  (void)WriteByte(imx590::reg::kVbdMask, CalByte(maskByte));
  (void)WriteByte(imx590::reg::kVbdMask + 1, CalByte(maskByte + 1u));
  (void)WriteByte(imx590::reg::kVbdSpotX0, CalByte(testByte));
  (void)WriteByte(imx590::reg::kVbdSpotX1, CalByte(testByte + 1u));
}

uint32_t CImageSensorIMX590::StreamingStop() {
  (void)WriteByteFired(imx590::reg::kStandby, 1);
  (void)WriteByteFired(imx590::reg::kLinkStart, 0);
  (void)WriteByteFired(imx590::reg::kLinkEnable, 0);
  streaming = 0;
  ReleaseTimer();
  return 0;
}

void CImageSensorIMX590::ReleaseTimer() {
  // The timer is stopped before it is returned, because its callback signals this object's
  // semaphore. Clearing the pointer makes a repeated call do nothing and lets the next timed
  // trigger fetch a timer again.
  if (fsyncTimer == nullptr) return;
  fsyncTimer->Stop();
  if (CSystemConfigurator::instance != nullptr) {
    CSystemConfigurator::instance->ISPTimerReturn(fsyncTimer);
  }
  fsyncTimer = nullptr;
}

void CImageSensorIMX590::TofPauseStreaming(bool pause) { (void)PauseStreaming(pause); }

uint32_t CImageSensorIMX590::PauseStreaming(bool pause) {
  // First silicon is paused through the sync source alone and with the opposite value: 1 pauses
  // it, where later silicon is given 0.
  if (IsES1()) {
    if (pause) {
      (void)WriteByte(imx590::reg::kSyncSource, 1);
      KS_delay(0, 10);
    } else {
      (void)WriteByte(imx590::reg::kSyncSource, 0);
    }
    return 0;
  }
  // Resuming reverses the order of these writes, so the sensor leaves standby only after the gate
  // and sync source are set.
  if (pause) {
    (void)WriteByte(imx590::reg::kStandby, 1);
    (void)WriteByte(imx590::reg::kSyncSource, 0);
    (void)WriteByte(imx590::reg::kStreamGate, 0);
    KS_delay(0, 10);
    return 0;
  }
  (void)WriteByte(imx590::reg::kStreamGate, 1);
  (void)WriteByte(imx590::reg::kSyncSource, 1);
  (void)WriteByte(imx590::reg::kStandby, 0);
  KS_delay(0, 1);
  // The result is a trigger status only in internal frame sync; otherwise it is the sync mode
  // itself, so a non-zero value need not mean failure.
  if (tofSyncMode == kSyncInternalFrame) return TriggerManualSync();
  return tofSyncMode;
}

uint32_t CImageSensorIMX590::TriggerManualSync() {
  const uint32_t queued = busController->EnqueueQuickWrite(
      imx590::kAddress, imx590::reg::kManualTrigger, 2, 1, 1, kTriggerTimeout);
  if (queued != 0) return queued;
  return busController->Trigger(false, kI2CUpdateNoCheck, 0);
}

uint32_t CImageSensorIMX590::TriggerManualSync(unsigned long long when) {
  fsyncReference = when;
  const uint8_t taken = ReadOneByte(imx590::reg::kTriggerTaken);
  const bool syncSelected = imx590::cache.Register(imx590::reg::kSyncSelect) != 0;
  // On later silicon the taken register must match the cached sync selection: 1 when selected, 0
  // when not. Any other reading drops the trigger, and the caller still gets 0.
  const bool ready =
      IsES1() ? taken == 0 : (taken == 1 && syncSelected) || (taken == 0 && !syncSelected);
  if (!ready) return 0;
  const uint64_t now = IspTimeCodeGet();
  // Counts become nanoseconds, then are doubled. With a period of 10,000,000 ns, 6,000 counts (1
  // ms) give 2,000,000, and the timer starts with 8,000,000. After 18,000 counts (3 ms) the value
  // is 6,000,000, more than the 4,000,000 left, so the task is woken at once. The timer is thus
  // used only in the first quarter of the period. Testing against the period first keeps the
  // unsigned subtraction from wrapping.
  const uint64_t elapsed = 2 * ((now - when) * 1000 / kCountsPerUs);
  const uint64_t period = fakeFSyncPeriod;
  if (elapsed <= period && period - elapsed >= elapsed) {
    if (fsyncTimer == nullptr && CSystemConfigurator::instance != nullptr) {
      fsyncTimer = CSystemConfigurator::instance->ISPTimerGet();
    }
    if (fsyncTimer != nullptr) {
      (void)fsyncTimer->Start(static_cast<uint32_t>(period - elapsed), 1, FSyncTimerISRCallBack,
                              this, kTriggerSoftware, kExternalTriggerSource3,
                              kExternalTriggerEdge0);
      return 0;
    }
  }
  // Reached when too little of the period is left or no timer is available. The frame isn't fired
  // early, because the task itself spins until the deadline.
  KS_signal(fsyncSemaphore);
  return 0;
}

void CImageSensorIMX590::FSyncTimerISRCallBack(uint64_t, void* context) {
  // This runs in interrupt context, so it only signals; the spin and the I2C traffic are left to
  // the task.
  KS_ISRsignal(static_cast<CImageSensorIMX590*>(context)->fsyncSemaphore);
}

void CImageSensorIMX590::FSyncTaskEntry() {
  static_cast<CImageSensorIMX590*>(CTaskPool::instance->InqTaskArg())->FSyncTask();
}

void CImageSensorIMX590::FSyncTask() {
  for (;;) {
    (void)KS_wait(fsyncSemaphore);
    // A timer may have been armed before streaming stopped, so a late wake-up is discarded here.
    if (streaming == 0) continue;
    // In 64 bits: a period beyond 715 ms overflows a 32-bit product of counts.
    const uint64_t deadline = fsyncReference + uint64_t{fakeFSyncPeriod} * kCountsPerUs / 1000;
    while (IspTimeCodeGet() < deadline) hal::relax();
    FireUntilTaken();
  }
}

/// Fires the trigger until 0x01D1 shows it taken, streaming stops, or kPollLimit reads.
void CImageSensorIMX590::FireUntilTaken() {
  // Each pass fires before it looks, so the trigger is sent at least once and again after every
  // read of 0. The streaming check lets a stop end the retries.
  for (uint32_t reads = 0; reads < kPollLimit; ++reads) {
    (void)TriggerManualSync();
    if (streaming == 0) return;
    if (ReadOneByte(imx590::reg::kTriggerTaken) != 0) return;
  }
}

void CImageSensorIMX590::TofSetFakeFSyncBlanking(unsigned int period) {
  (void)FakeFSyncBlankingSet(period);
}

uint32_t CImageSensorIMX590::FakeFSyncBlankingSet(unsigned int period) {
  // The off value writes the blanking register and leaves the stored period unchanged. Any other
  // value is only stored, in nanoseconds: 20,000,000 puts the deadline 120,000 counts after the
  // reference.
  if (period == kFakeSyncOff) return WriteByte(imx590::reg::kFakeSyncBlanking, 1);
  fakeFSyncPeriod = period;
  return 0;
}

void CImageSensorIMX590::TofPllVtMpySet(unsigned short multiplier, bool apply) {
  // The value is kept even when not applied, since SendStartupEs2 writes it later and
  // MiscOutputParamGet scales by it.
  vtPllMultiplier = multiplier;
  if (!apply) return;
  (void)WriteWord(imx590::reg::kVtPllMultiplier, multiplier);
  if (streaming != 0) (void)WriteByte(imx590::reg::kPllApply, 1);
}

uint32_t CImageSensorIMX590::TofReservedGet() { return TofPllVtMpyGet(); }

uint32_t CImageSensorIMX590::MiscOutputParamGet(eTofOutputParam param, float* value,
                                                unsigned char bank) {
  if (value == nullptr) return 0;
  // A multiplier of 0 gives a factor of 0 instead of a division by zero, so the two scaled outputs
  // read 0. On later silicon a multiplier of 200 gives k = 4, and a modulation byte of 12 then
  // yields 4 * 10 = 40.
  const float k = vtPllMultiplier == 0
                      ? 0.0F
                      : (IsES1() ? 400.0F : 800.0F) / static_cast<float>(vtPllMultiplier);
  switch (param) {
    case kTofOutputSensorValue:
      *value = static_cast<float>(ReadOneByte(imx590::reg::kOutputValue));
      return 1;
    case kTofOutputModulation: {
      // ES2: the second byte of entry 0 of the primary modulation; ES1: the first byte of entry
      // 0 of its modulation record, after the 12-byte specific configuration.
      const uint8_t m = IsES1() ? imx590::cache.modulation[sizeof(sCIspTofSpecConfigES1) + 1]
                                : imx590::cache.modulation[2];
      *value = k * (static_cast<float>(m) * 0.8333333F);
      return 1;
    }
    // The byte comes from the cached bank image, not from the sensor. With k = 4, a byte of 20
    // gives 4 * (24 * 0.1041667), about 10. A bank out of range returns 0 and leaves the output
    // untouched.
    case kTofOutputBankTiming: {
      if (bank >= imx590::kBanks) return 0;
      const uint8_t b = imx590::cache.banks[bank][offsetof(sCIspTofBankConfig, timing)];
      *value = k * ((static_cast<float>(b) + 4.0F) * 0.1041667F);
      return 1;
    }
  }
  return 0;
}
