// The hardware layer's interrupt routines. Each runs in interrupt context from the configuration
// driver's ServiceRoutine with the masked status of its source: it reads the time code at most
// once, stores words of this object and the filter's frame times, writes back the status words it
// clears and raises the events its status bits stand for. No lock, no log.
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "q6isp/drivers/FE/Q8/CSensorInterfaceQ8.h"
#include "q6isp/filters/IC/hardware/capture_hardware.h"
#include "q6isp/filters/IC/hardware/capture_registers.h"

namespace {

// Only these bits make AxiErrorISR act on its first source; a status with none of them is dropped
// without a record.
constexpr uint32_t kAxiStatusBits = 0xD'F03F;
constexpr uint32_t kAxi2StatusBits = 0xF0;
// Tested before kSideBandOverflow in SideBandOutput, so a status of 0x3 is handled as data and the
// overflow count stays as it was.
constexpr uint32_t kSideBandSdpData = 0x2;
constexpr uint32_t kSideBandOverflow = 0x1;
/// The time code in microseconds.
constexpr uint64_t kTicksPerMicrosecond = 6;

CCaptureHardware& Self(void* context) { return *static_cast<CCaptureHardware*>(context); }

}  // namespace

// Two sources share one event. Each keeps its status in its own slot of axiErrors_, so a reader of
// that array can tell which one fired. The result is 1 whether or not the status was acted on.
int CCaptureHardware::AxiErrorISR(void* context, uint32_t status,
                                  q6isp::wire::eQeltInterruptSource source) {
  CCaptureHardware& self = Self(context);
  if (source == capture_source::kAxiError && (status & kAxiStatusBits) != 0) {
    // The whole status is kept, including bits outside the mask. It is stored before Raise so that
    // the words are in place when the event is seen.
    self.axiErrors_[kAxiStatus] = status;
    // On a line whose row turns this off, the five register slots keep the values they had; only
    // the status slot is fresh.
    if (self.row_.readAxiRegisters) {
      CConfigDrv* config = CConfigDrv::instance;
      self.axiErrors_[kReadFE] = config->AXIRFEError();
      self.axiErrors_[kReadBE] = config->AXIRBEError();
      self.axiErrors_[kWriteFE] = config->AXIWFEError();
      self.axiErrors_[kWriteFE2] = config->AXIWFEError2();
      self.axiErrors_[kWriteBE] = config->AXIWBEError();
    }
    self.Raise(eCaptureEvent::kAxiError);
  } else if (source == capture_source::kAxiError2 && (status & kAxi2StatusBits) != 0) {
    self.axiErrors_[kAxiStatus2] = status;
    self.Raise(eCaptureEvent::kAxiError);
  }
  return 1;
}

// Handles one status word in exactly one of three ways: data, counted overflow, or error for
// whatever is left. k is the side-band index, 0 to 4 from the wrappers below. The sdp members are
// shared by the five indices, so the latest data interrupt overwrites them, while status and error
// time are kept per index.
void CCaptureHardware::SideBandOutput(size_t k, uint32_t status) {
  const hal::Window block = capture_registers::Block(capture_registers::SideBandBlock(k));
  sideBandOutStatus_[k] = status;
  if ((status & kSideBandSdpData) != 0) {
    // Microseconds here: 6,000,000 ticks become 1,000,000. sideBandOutTime_ below keeps raw ticks,
    // so the two can't be compared directly.
    sdpTime_ = IspTimeCodeGet() / kTicksPerMicrosecond;
    static_cast<void>(block.read32(capture_registers::kSideBandInStatus));
    sdpInterruptStatus_ = block.read32(capture_registers::kSideBandOutStatus);
    const hal::Window sdp =
        capture_registers::At(capture_registers::kSdpData0 + capture_registers::kSdpDataStride * k);
    // The high word comes first in the window. It is held in 64 bits because shifting a 32-bit
    // value by 32 is undefined; words 0x1 and 0x2 give 0x1'0000'0002.
    const uint64_t high = sdp.read32(0);
    sdpData_ = (high << 32) | sdp.read32(4);
    // Marks the data as collected but doesn't test for completion; that is left to a later DMA or
    // source-done interrupt.
    intCollectedDMA |= collect_bits::kSideBandData;
    Raise(eCaptureEvent::kSideBandData);
  } else if ((status & kSideBandOverflow) != 0) {
    ++sideBandOverflowCount_;
  } else {
    sideBandOutTime_[k] = IspTimeCodeGet();
    Raise(eCaptureEvent::kSideBandError);
  }
  // Written last, after the registers have been read, and with exactly the bits received, so a bit
  // that was not in this status is not acknowledged unseen.
  block.write32(capture_registers::kSideBandOutStatus, status);
}

void CCaptureHardware::SideBandInput(size_t k, uint32_t status) {
  // One ignored bit silences the whole word: with a mask of 0x82, status 0x83 is not reported
  // although bit 0 is set. The status is still written back below.
  if ((status & row_.sideBandInIgnore) == 0) {
    sideBandInTime_[k] = IspTimeCodeGet();
    sideBandInStatus_[k] = status;
    Raise(eCaptureEvent::kSideBandInError);
  }
  capture_registers::Block(capture_registers::SideBandBlock(k))
      .write32(capture_registers::kSideBandInStatus, status);
}

// The callback signature carries no side-band index, so each index needs a function of its own
// that supplies it as a constant. The source argument is not used.
int CCaptureHardware::SideBand0ISR(void* context, uint32_t status,
                                   q6isp::wire::eQeltInterruptSource) {
  Self(context).SideBandOutput(0, status);
  return 0;
}
int CCaptureHardware::SideBand1ISR(void* context, uint32_t status,
                                   q6isp::wire::eQeltInterruptSource) {
  Self(context).SideBandOutput(1, status);
  return 0;
}
int CCaptureHardware::SideBand2ISR(void* context, uint32_t status,
                                   q6isp::wire::eQeltInterruptSource) {
  Self(context).SideBandOutput(2, status);
  return 0;
}
int CCaptureHardware::SideBand3ISR(void* context, uint32_t status,
                                   q6isp::wire::eQeltInterruptSource) {
  Self(context).SideBandOutput(3, status);
  return 0;
}
int CCaptureHardware::SideBand4ISR(void* context, uint32_t status,
                                   q6isp::wire::eQeltInterruptSource) {
  Self(context).SideBandOutput(4, status);
  return 0;
}
// The input side follows the same pattern, with the index fixed per function and SideBandInput
// doing the work.
int CCaptureHardware::SideBandIn0ISR(void* context, uint32_t status,
                                     q6isp::wire::eQeltInterruptSource) {
  Self(context).SideBandInput(0, status);
  return 0;
}
int CCaptureHardware::SideBandIn1ISR(void* context, uint32_t status,
                                     q6isp::wire::eQeltInterruptSource) {
  Self(context).SideBandInput(1, status);
  return 0;
}
int CCaptureHardware::SideBandIn2ISR(void* context, uint32_t status,
                                     q6isp::wire::eQeltInterruptSource) {
  Self(context).SideBandInput(2, status);
  return 0;
}
int CCaptureHardware::SideBandIn3ISR(void* context, uint32_t status,
                                     q6isp::wire::eQeltInterruptSource) {
  Self(context).SideBandInput(3, status);
  return 0;
}
int CCaptureHardware::SideBandIn4ISR(void* context, uint32_t status,
                                     q6isp::wire::eQeltInterruptSource) {
  Self(context).SideBandInput(4, status);
  return 0;
}

// One status may carry several conditions, so the tests are independent and not chained. Start
// comes before end on purpose: with both bits set, frameEndSeen is cleared and then set, and
// finishes as 1. In the other order the end would be lost.
int CCaptureHardware::SensorInterfaceISR(void* context, uint32_t status,
                                         q6isp::wire::eQeltInterruptSource) {
  CCaptureHardware& self = Self(context);
  sCaptureFrameTimes& times = self.times_;
  // A single reading serves every branch, so conditions reported together get the same time.
  const uint64_t now = IspTimeCodeGet();
  if ((status & sif_status::kFrameStart) != 0) {
    times.frameEndSeen = 0;
    times.statusBytes[0] = 0;
    times.statusBytes[1] = 0;
    uint32_t low = 0;
    uint32_t high = 0;
    // Without a sensor interface both halves stay 0, which the next test treats as no hardware
    // time.
    if (self.sif_ != nullptr) self.sif_->TimeCodeGet(&low, &high);
    uint64_t latched = (static_cast<uint64_t>(high) << 32) | low;
    // A zero or repeated value is not a new latch, so the interrupt's own time stands in. If the
    // hardware keeps returning 5000, the first frame gets 5000 and the following ones get now.
    // lastHardwareTime moves only on a new value, which keeps that comparison valid.
    if (latched == 0 || latched == times.lastHardwareTime) {
      latched = now;
    } else {
      times.lastHardwareTime = latched;
    }
    times.frameStartTime = latched;
    ++times.frameStartCount;
    times.readoutStarted = 1;
    self.Raise(eCaptureEvent::kFrameStart);
  }
  // Records a time only; no event goes with this bit.
  if ((status & sif_status::kBit10) != 0) times.bit10Time = now;
  if ((status & sif_status::kFrameEnd) != 0) {
    times.frameEndSeen = 1;
    times.frameEndTime = now;
    self.Raise(eCaptureEvent::kFrameEnd);
  }
  if ((status & sif_status::kArmed) != 0) {
    ++times.armCounter;
    self.Raise(eCaptureEvent::kSifArm);
  }
  if ((status & sif_status::kBit9) != 0) {
    // The sensor-interface status hook (index, channel 0 or 3): empty on this generation.
    CConfigDrv::instance->Placeholder28();
    self.Raise(eCaptureEvent::kSifBit9);
  }
  if ((status & sif_status::kErrors) != 0) {
    self.sifStatus_ = status;
    self.Raise(eCaptureEvent::kSifError);
  }
  return 1;
}

// The expected mask to leave behind once a frame is complete. With dual-bank writing and
// singleBank at 0 it stays equal to what was collected, so a further interrupt can match again.
// Otherwise it is 0, which no longer matches the collected bits.
uint32_t CCaptureHardware::CollectAfterFrame() const {
  return line_.fepDualBankWrite != 0 && line_.singleBank == 0 ? intCollectedDMA : 0;
}

// Completion needs the collected mask to equal the expected one exactly; an extra collected bit
// blocks it too. A live frame also needs frameDonePending, which SrcDoneISR sets when the source
// finishes before its DMAs; a replay needs the masks alone. Both callers set a bit first, so two
// empty masks don't meet here.
void CCaptureHardware::CompleteCheck() {
  const bool replay = filter_.ReplayFrameCountGet() != 0;
  if ((replay || frameDonePending != 0) && intCollectedDMA == intCollectDMA) {
    intCollectDMA = CollectAfterFrame();
    frameDonePending = 0;
    Raise(eCaptureEvent::kCaptureDmaDone);
  }
}

int CCaptureHardware::SifDMAISR(void* context, uint32_t status, q6isp::wire::eQeltInterruptSource) {
  CCaptureHardware& self = Self(context);
  // Keeps the shift below within the five interfaces that have a done bit.
  if (self.sifIndex_ > 4) return 1;
  // Done bits are the odd ones: interface 0 uses bit 1, and interface 2 uses bit 5, mask 0x20.
  const uint32_t doneBit = 1u << (1 + 2 * self.sifIndex_);
  if ((status & doneBit) != 0) {
    self.times_.sifDmaDoneTime = IspTimeCodeGet();
    self.intCollectedDMA |= collect_bits::kSifDma;
    self.CompleteCheck();
  }
  return 1;
}

int CCaptureHardware::FepDMAISR(void* context, uint32_t status, q6isp::wire::eQeltInterruptSource) {
  CCaptureHardware& self = Self(context);
  if (status != 0) {
    self.intCollectedDMA |= collect_bits::kFepDma;
    self.CompleteCheck();
  }
  return 1;
}

// Two separate checks on one status: bits 5 to 8 for the replay input, bits 0 to 4 for this
// channel's sensor interface. The ranges don't overlap, so both may act in one call.
int CCaptureHardware::SrcDoneISR(void* context, uint32_t status,
                                 q6isp::wire::eQeltInterruptSource) {
  CCaptureHardware& self = Self(context);
  // The replay input's bit first: a live frame's source done asks nothing of the replay. The
  // classic line looks at that bit on every call, without asking for a replay.
  const int input = self.replayInput_;
  // The range test must come before the shift, since a negative input would give an invalid shift
  // count. Input 2 tests bit 7, mask 0x80.
  const bool replayInput = input >= 0 && input <= 3 && (status & (1u << (5 + input))) != 0;
  if (replayInput && (self.row_.replayInputAlways || self.filter_.ReplayFrameCountGet() != 0)) {
    if (self.filter_.ReplayThroughSifGet()) {
      // The classic line records no time for it.
      if (!self.row_.replayInputAlways) self.times_.frameEndTime = IspTimeCodeGet();
      self.Raise(eCaptureEvent::kFrameEnd);
    } else if (!self.row_.replayInputAlways && (self.intCollectDMA & collect_bits::kFepDma) != 0) {
      // The core line waits for the thumbnail DMA.
    } else {
      self.Raise(eCaptureEvent::kCaptureDmaDone);
    }
  }
  if (self.sifIndex_ <= 4 && (status & (1u << self.sifIndex_)) != 0) {
    self.times_.sourceDoneTime = IspTimeCodeGet();
    // The non-zero test stops a frame that expects nothing, or has already completed, from being
    // reported as done.
    if (self.intCollectDMA != 0 && self.intCollectDMA == self.intCollectedDMA) {
      self.intCollectDMA = self.row_.sourceDoneEvent ? 0 : self.CollectAfterFrame();
      self.frameDonePending = 0;
      self.Raise(eCaptureEvent::kCaptureDmaDone);
    } else if (self.intCollectDMA != 0) {
      // The source finished first. CompleteCheck ends the frame when the last DMA arrives: with
      // SIF and FEP expected and only SIF collected, that is the FEP interrupt.
      self.frameDonePending = 1;
    }
    if (self.row_.sourceDoneEvent) self.Raise(eCaptureEvent::kSourceDone);
  }
  return 1;
}

// Bit 0 takes precedence and ends the call, so status 0x2001 raises the error alone and collects
// no data. Completion here compares the masks without looking at frameDonePending.
void CCaptureHardware::MIPIInterruptCallback(void* context, uint32_t, uint32_t status) {
  CCaptureHardware& self = Self(context);
  if ((status & 0x1) != 0) {
    self.Raise(eCaptureEvent::kMipiError);
    return;
  }
  if ((status & 0x2000) != 0) {
    self.sdpTime_ = IspTimeCodeGet() / kTicksPerMicrosecond;
    self.Raise(eCaptureEvent::kMipiNonImage);
    self.intCollectedDMA |= collect_bits::kMipiNonImage;
    if (self.intCollectedDMA == self.intCollectDMA) {
      self.Raise(eCaptureEvent::kCaptureDmaDone);
      self.intCollectDMA = 0;
    }
  }
}
