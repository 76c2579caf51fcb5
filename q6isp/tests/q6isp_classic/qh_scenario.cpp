// The capture hardware layer's interrupt routines, called as the configuration driver calls them,
// over a face of a channel (5) and sensor interface (4) that no camera of the board uses. On the
// classic line a frame completes when its source done and every expected DMA have come, in either
// order; the replay input's source done ends a frame without a replay; the sensor interface's bits
// each raise their event; a side-band input status is ignored only for bit 0x80. The core line
// differs: its source done raises an event of its own and never keeps the expectation, the replay
// input counts only during a replay, and a side-band input status with bit 0x02 is ignored too.
#include <gtest/gtest.h>

#include "q6isp/tests/q6isp_classic/classic_rig.h"

namespace classic_test {
namespace {

constexpr uint64_t kSif = 4;
constexpr uint64_t kChannel = 5;
/// Routines of qhisr.
enum Routine : uint64_t {
  kSensorInterface,
  kSifDma,
  kFepDma,
  kSourceDone,
  kAxi,
  kSideBand0,
  kSideBandIn0,
  kMipi
};
/// Words of qhword.
enum Word : uint64_t {
  kCollect,
  kCollected,
  kPending,
  kFrameStarts,
  kArmCounter,
  kFrameEndSeen,
  kOverflows,
  kSifStatus,
  kAxiStatus,
  kReadoutStarted
};
/// Events, as qhisr reports them.
enum Event : uint64_t {
  kFrameStart,
  kFrameEnd,
  kCaptureDmaDone,
  kSourceDoneEvent,
  kSifArm,
  kSifError,
  kSifBit9,
  kMipiError,
  kMipiNonImage,
  kSideBandData,
  kSideBandError,
  kSideBandInError,
  kAxiError
};
constexpr uint64_t Bit(Event e) { return uint64_t{1} << e; }

/// The SIF DMA done bit of sensor interface 4 (1 + 2 × 4) and its source-done bit.
constexpr uint64_t kSifDmaDone = 1u << 9;
constexpr uint64_t kSourceDoneBit = 1u << kSif;
/// The classic replay input of channel 5 is DMA input 3: source-done bit 5 + 3.
constexpr uint64_t kReplayInputBit = 1u << 8;

/// qhmake's lines.
enum Line : uint64_t { kClassicLine, kCoreLine };

class CaptureHardware : public ClassicScenario {
 protected:
  virtual Line LineOf() const { return kClassicLine; }
  void SetUp() override {
    Boot();
    ASSERT_EQ(Step("qhmake", kSif, kChannel, LineOf()), 0u);
  }
  void TearDown() override { EXPECT_EQ(Step("qhdrop"), 0u); }
  uint64_t Isr(Routine routine, uint64_t status, uint64_t source = 0) {
    return Step("qhisr", routine, status, source);
  }
  uint64_t WordOf(Word word) { return Step("qhword", word); }
};

TEST_F(CaptureHardware, AFrameCompletesOnItsLastDoneInEitherOrder) {
  struct Case {
    const char* what;
    bool sourceDoneFirst;
    uint64_t dual;
    uint64_t collectAfter;  // intCollectDMA once the frame completed
  };
  for (const Case c : {Case{"DMA done, then source done", false, 0, 0},
                       Case{"source done, then DMA done", true, 0, 0},
                       Case{"dual-bank write keeps the expectation", false, 1, 0x1}}) {
    ASSERT_EQ(Step("qhexpect", 0x1, c.dual), 0u);
    const Routine first = c.sourceDoneFirst ? kSourceDone : kSifDma;
    const Routine second = c.sourceDoneFirst ? kSifDma : kSourceDone;
    const uint64_t firstStatus = c.sourceDoneFirst ? kSourceDoneBit : kSifDmaDone;
    const uint64_t secondStatus = c.sourceDoneFirst ? kSifDmaDone : kSourceDoneBit;
    EXPECT_EQ(Isr(first, firstStatus), 0u) << c.what << ": no event before the last done";
    EXPECT_EQ(WordOf(kPending), c.sourceDoneFirst ? 1u : 0u) << c.what;
    EXPECT_EQ(Isr(second, secondStatus), Bit(kCaptureDmaDone)) << c.what;
    EXPECT_EQ(WordOf(kPending), 0u) << c.what;
    EXPECT_EQ(WordOf(kCollect), c.collectAfter) << c.what;
  }
  ASSERT_EQ(Step("qhexpect", 0x1, 0), 0u);
  EXPECT_EQ(Isr(kSifDma, 1u << 1), 0u) << "another sensor interface's done bit";
  EXPECT_EQ(Isr(kSourceDone, kSourceDoneBit), 0u) << "its DMA never came";
  EXPECT_EQ(WordOf(kCollected), 0u);
}

TEST_F(CaptureHardware, TheReplayInputsSourceDoneEndsAFrameWithoutAReplay) {
  EXPECT_EQ(Isr(kSourceDone, kReplayInputBit), Bit(kFrameEnd));
  EXPECT_EQ(Isr(kSourceDone, 1u << 7), 0u) << "another DMA input's bit";
}

TEST_F(CaptureHardware, EachSensorInterfaceBitRaisesItsEvent) {
  EXPECT_EQ(WordOf(kReadoutStarted), 0u);
  EXPECT_EQ(Isr(kSensorInterface, 0x4 | 0x8 | 0x100 | 0x200 | 0x20),
            Bit(kFrameStart) | Bit(kFrameEnd) | Bit(kSifArm) | Bit(kSifBit9) | Bit(kSifError));
  EXPECT_EQ(WordOf(kFrameStarts), 1u);
  EXPECT_EQ(WordOf(kReadoutStarted), 1u) << "until the task's rising synchronisation";
  EXPECT_EQ(WordOf(kArmCounter), 1u);
  EXPECT_EQ(WordOf(kFrameEndSeen), 1u);
  EXPECT_EQ(WordOf(kSifStatus), 0x32Cu);
  EXPECT_EQ(Isr(kSensorInterface, 0x4), Bit(kFrameStart));
  EXPECT_EQ(WordOf(kFrameEndSeen), 0u) << "cleared at frame start";
  EXPECT_EQ(WordOf(kFrameStarts), 2u);
  EXPECT_EQ(Isr(kSensorInterface, 0x10), 0u) << "bit 0x10 only records its time";
}

TEST_F(CaptureHardware, SideBandAxiAndMipiStatusWords) {
  EXPECT_EQ(Isr(kSideBandIn0, 0x80), 0u) << "the classic line ignores bit 0x80";
  EXPECT_EQ(Isr(kSideBandIn0, 0x02), Bit(kSideBandInError)) << "but reports bit 0x02";
  EXPECT_EQ(Isr(kSideBand0, 0x1), 0u) << "an overflow is only counted";
  EXPECT_EQ(WordOf(kOverflows), 1u);
  EXPECT_EQ(Isr(kSideBand0, 0x4), Bit(kSideBandError));
  EXPECT_EQ(Isr(kAxi, 0x1, 1), Bit(kAxiError));
  EXPECT_EQ(WordOf(kAxiStatus), 0x1u);
  EXPECT_EQ(Isr(kAxi, 0x1, 0), 0u) << "source 0 keeps only bits 0xF0";
  EXPECT_EQ(Isr(kAxi, 0x10, 0), Bit(kAxiError));
  EXPECT_EQ(Isr(kMipi, 0x1), Bit(kMipiError));
  ASSERT_EQ(Step("qhexpect", 0x2, 0), 0u);
  EXPECT_EQ(Isr(kMipi, 0x2000), Bit(kMipiNonImage) | Bit(kCaptureDmaDone));
  EXPECT_EQ(WordOf(kCollect), 0u);
}

/// qhraw's and qhthumb's answers.
constexpr uint64_t Result(uint64_t answer) { return answer & 0xFF; }
constexpr uint64_t FreeBuffers(uint64_t answer) { return answer >> 8 & 0xFF; }
constexpr uint64_t Expected(uint64_t answer) { return answer >> 16; }

// A SIFR crop of 256 x 64 needs the 32,768-byte buffer exactly; 256 x 128 would overrun it, so
// the frame runs without raw output and the buffer goes back to its pool.
TEST_F(CaptureHardware, ARawBufferTheSifrCropWouldOverrunIsNotUsed) {
  const uint64_t fits = Step("qhraw", 64);
  EXPECT_EQ(Result(fits), 0u);
  EXPECT_EQ(Expected(fits), 0x1u) << "the SIF DMA is expected";
  EXPECT_EQ(FreeBuffers(fits), 1u);
  const uint64_t overruns = Step("qhraw", 128);
  EXPECT_EQ(Result(overruns), 1u) << "no raw output";
  EXPECT_EQ(Expected(overruns), 0u);
  EXPECT_EQ(FreeBuffers(overruns), 1u) << "released, not used";
  EXPECT_TRUE(Logged("Raw output buffer unavailable"));
}

// The crop's lines are counted at the DMA's 64-byte row alignment: 200 pixels of 16 bits take 448
// bytes a line, so 76 lines need 34,048 bytes and the 32,768-byte buffer is not used.
TEST_F(CaptureHardware, TheSifrCropCountsItsLinesAtTheRowAlignment) {
  const uint64_t fits = Step("qhraw", 73, 0, 200);
  EXPECT_EQ(Result(fits), 0u) << "448 x 73 = 32,704 bytes";
  const uint64_t overruns = Step("qhraw", 76, 0, 200);
  EXPECT_EQ(Result(overruns), 1u);
  EXPECT_EQ(FreeBuffers(overruns), 1u);
}

// A zero red or blue gain would divide the gain spread by zero: that frame has no thumbnail.
TEST_F(CaptureHardware, AZeroWhiteBalanceGainLeavesTheFrameWithoutAThumbnail) {
  struct Case {
    const char* what;
    uint64_t red, blue;
    bool thumbnail;
  };
  // The thumbnail a frame takes stays pending until its release, so the kept one comes last.
  for (const Case c : {Case{"zero red", 0, 4096, false}, Case{"zero blue", 4096, 0, false},
                       Case{"unity gains", 4096, 4096, true}}) {
    const uint64_t answer = Step("qhthumb", c.red, c.blue);
    EXPECT_EQ(Result(answer), c.thumbnail ? 1u : 0u) << c.what;
    EXPECT_EQ(Expected(answer), c.thumbnail ? 0x200u : 0u) << c.what;
    EXPECT_EQ(FreeBuffers(answer), c.thumbnail ? 1u : 2u) << c.what << ": a refused one goes back";
  }
}

class CoreCaptureHardware : public CaptureHardware {
 protected:
  Line LineOf() const override { return kCoreLine; }
};

TEST_F(CoreCaptureHardware, ItsSourceDoneRaisesItsOwnEventAndEndsTheExpectation) {
  struct Case {
    const char* what;
    bool sourceDoneFirst;
    uint64_t dual;
    uint64_t collectAfter;
  };
  // The last done completes the frame; the SIF DMA's complete check keeps a dual-bank
  // expectation, the source done's never does.
  for (const Case c : {Case{"DMA done, then source done", false, 0, 0},
                       Case{"DMA done, then source done, dual bank", false, 1, 0},
                       Case{"source done, then DMA done", true, 0, 0},
                       Case{"source done, then DMA done, dual bank", true, 1, 0x1}}) {
    ASSERT_EQ(Step("qhexpect", 0x1, c.dual), 0u);
    if (c.sourceDoneFirst) {
      EXPECT_EQ(Isr(kSourceDone, kSourceDoneBit), Bit(kSourceDoneEvent)) << c.what;
      EXPECT_EQ(WordOf(kPending), 1u) << c.what;
      EXPECT_EQ(Isr(kSifDma, kSifDmaDone), Bit(kCaptureDmaDone)) << c.what;
    } else {
      EXPECT_EQ(Isr(kSifDma, kSifDmaDone), 0u) << c.what << ": no source done yet";
      EXPECT_EQ(Isr(kSourceDone, kSourceDoneBit), Bit(kCaptureDmaDone) | Bit(kSourceDoneEvent))
          << c.what;
    }
    EXPECT_EQ(WordOf(kPending), 0u) << c.what;
    EXPECT_EQ(WordOf(kCollect), c.collectAfter) << c.what;
  }
  ASSERT_EQ(Step("qhexpect", 0, 0), 0u);
  EXPECT_EQ(Isr(kSourceDone, kSourceDoneBit), Bit(kSourceDoneEvent)) << "nothing expected";
  EXPECT_EQ(WordOf(kPending), 0u);
}

// The core filter's Q8 layer itself, outside a group: built, its devices and sources set up, a
// SIF error through its routine and its signal processor, torn down. The state handling counts
// the error with the status bits the routine kept.
// The core line checks the frame's raw buffer against what its programmed DMA writes once the
// buffer is the frame's: one the check finds too small goes back to its pool and the frame has no
// raw output.
TEST_F(CoreCaptureHardware, ARawBufferTheDmaCheckFindsTooSmallIsNotUsed) {
  const uint64_t fits = Step("qhraw", 64, 0);
  EXPECT_EQ(Result(fits), 0u);
  EXPECT_EQ(Expected(fits), 0x1u);
  const uint64_t small = Step("qhraw", 64, 1);
  EXPECT_EQ(Result(small), 1u) << "no raw output";
  EXPECT_EQ(Expected(small), 0u) << "no SIF DMA expected";
  EXPECT_EQ(FreeBuffers(small), 1u) << "released, not used";
  EXPECT_TRUE(Logged("Raw output buffer unavailable"));
}

TEST_F(CoreCaptureHardware, TheCoreLayerHandsTheSifErrorsStatusToItsStateHandling) {
  constexpr uint64_t kCoreChannel = 4;
  const uint64_t answer = Step("qhcore", kSif, kCoreChannel, 0x20);
  EXPECT_EQ(answer & 0xFFFF'FFFF, 0x20u) << "the error code";
  EXPECT_EQ(answer >> 32, 1u) << "one error counted";
}

TEST_F(CoreCaptureHardware, TheReplayInputCountsOnlyDuringAReplay) {
  EXPECT_EQ(Isr(kSourceDone, kReplayInputBit), 0u);
}

TEST_F(CoreCaptureHardware, SideBandInputBitsTwoAndEightyAreBothIgnored) {
  EXPECT_EQ(Isr(kSideBandIn0, 0x80), 0u);
  EXPECT_EQ(Isr(kSideBandIn0, 0x02), 0u);
  EXPECT_EQ(Isr(kSideBandIn0, 0x04), Bit(kSideBandInError));
  EXPECT_EQ(Isr(kAxi, 0x1, 1), Bit(kAxiError)) << "with the five error registers read";
  EXPECT_EQ(WordOf(kAxiStatus), 0x1u);
}

}  // namespace
}  // namespace classic_test
