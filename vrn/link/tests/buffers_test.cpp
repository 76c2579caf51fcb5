// The buffer exchange and door-bell coalescing. The lender itself fails a run in which a buffer
// comes back twice, or otherwise than it was lent.
#include <cmath>

#include "rig/hosts/vrn/buffer_lender.h"
#include "vrn/link/tests/loopback_rig.h"

namespace loopback {
namespace {

namespace wire = vrn::wire;
using namespace std::chrono_literals;
using enum wire::BufferMessageKind;
using rig::BufferLender;
using testing::ElementsAre;
using testing::HasSubstr;

// Starts each test with a booted, powered target and a lender that has lent nothing yet, so the
// counts in a test come from its own loans.
class Buffers : public OnEachPort {
 protected:
  Buffers() {
    target->Boot();
    target->Run(Power{1});
    // The lender is constructed only once the target is booted and powered, which is why it is
    // held in an optional.
    lender.emplace(host);
  }

  BufferLender::Buffer Image() { return lender->Allocate(kImagePool, kImagePlaneSizes); }
  BufferLender::Buffer Metadata() { return lender->Allocate(kMetadataPool, kMetadataPlaneSizes); }

  void LendFrames(size_t count) {
    std::vector<BufferLender::Buffer> buffers;
    // A frame's worth is one image and one metadata buffer: LendFrames(3) lends six buffers, three
    // to each pool.
    for (size_t i = 0; i < count; ++i) buffers.insert(buffers.end(), {Image(), Metadata()});
    lender->Lend(buffers);
    lender->AwaitTaken();
  }

  uint32_t InFlightOf(uint32_t pool) { return target->Run(InFlight{pool}).count; }

  void ExpectFrame(const BufferLender::Delivery& frame, uint32_t number) {
    EXPECT_EQ(frame.kind, kFilled);
    EXPECT_EQ(frame.pin, kFramePin);
    EXPECT_EQ(base::Load<uint32_t>(frame.attached), number);
    for (const BufferLender::Returned& buffer : frame.buffers) {
      for (size_t plane = 0; plane < buffer.planes.size(); ++plane) {
        // The pattern starts again at 0 in each plane. The predicate advances the offset itself,
        // so it relies on the bytes being visited in order. A null buffer has no planes and passes
        // through unchecked.
        size_t offset = 0;
        const auto is_pattern = [&](std::byte byte) { return byte == Pattern(number, offset++); };
        EXPECT_TRUE(std::ranges::all_of(memory.Bytes(buffer.planes[plane], buffer.payloads[plane]),
                                        is_pattern));
      }
    }
  }

  std::optional<BufferLender> lender;
};
LOOPBACK_ON_EACH_PORT(Buffers);

// A frame of an image, a null buffer and metadata stays on the target while one release is held
// back, and then leaves with its tags and payload sizes intact. The loans take both routes, in a
// message and directly in a slot.
TEST_P(Buffers, FrameLeavesWholeAfterItsLastRelease) {
  BufferLender::Buffer image = Image();
  image.tag = 0x1122334455667788;
  const BufferLender::Buffer metadata = Metadata();
  // An empty buffer comes before the image in this message; the image behind it must still be
  // taken.
  lender->Lend({{BufferLender::Buffer{}, image}});
  lender->LendInSlot(metadata);

  target->Run(Produce{.frames = 1, .hold = true});
  board.RunFor(5ms);
  EXPECT_EQ(lender->waiting(), 0u);
  // Three buffers are in the frame, the null one included, and one release is still to come. That
  // is why nothing was waiting at the host after 5 ms.
  EXPECT_THAT(debug.Info("PoolMan"), HasSubstr("[00] [pin = 3] Buffers 3, to be released 1\n"));

  target->Run(ReleaseHeld{});
  const auto frame = lender->Next();
  ExpectFrame(frame, 0);
  ASSERT_EQ(frame.buffers.size(), 3u);
  EXPECT_EQ(frame.buffers[0].tag, image.tag);
  EXPECT_THAT(frame.buffers[0].payloads, ElementsAre(4080, 2032));
  EXPECT_TRUE(frame.buffers[0].cleaned);
  EXPECT_TRUE(frame.buffers[1].planes.empty());
  EXPECT_EQ(frame.buffers[2].tag, metadata.tag);
  EXPECT_FALSE(frame.buffers[2].cleaned);
  // One check covers three counts: the sum is zero when neither pool has a buffer in flight and
  // the lender is owed none.
  EXPECT_EQ(InFlightOf(kImagePool) + InFlightOf(kMetadataPool) + lender->outstanding(), 0u);
}

TEST_P(Buffers, SecondHandOverJoinsTheMessageAsFarAsItFits) {
  LendFrames(8);
  target->Run(Produce{.frames = 1, .hold = true});
  // Six more buffers are asked for but only five fit beside the three already there, so the call
  // fails with -1. The message still leaves with eight, and the sixth buffer comes back by itself
  // as unused.
  EXPECT_EQ(target->Try(ReleaseHeld{.extra_buffers = 6}).header.result, -1);
  EXPECT_EQ(lender->Next().buffers.size(), 8u);  // The image once, the null, and 1 + 5 of metadata.
  EXPECT_EQ(lender->Next().kind, kUnused);
}

// With recycling on, a dropped buffer stays with the target; with it off, the buffer goes back to
// the host as unused. A pool that cannot recycle only logs the request.
TEST_P(Buffers, UnusedOnesGoBackOrAreRecycled) {
  LendFrames(3);
  for (const uint32_t mode : {1, 2}) {
    // Ten drops from a pool of three can succeed only if buffers are used again. The payload
    // alternates between 0 and 100, and in both modes all three images must still be in flight.
    target->Run(Recycle{kImagePool, mode});
    // A buffer that was in no message counts as unwritten, whatever its payload.
    for (uint32_t i = 0; i < 10; ++i) target->Run(Drop{kImagePool, i % 2 * 100});
    EXPECT_EQ(InFlightOf(kImagePool), 3u);
  }
  board.RunFor(1ms);
  EXPECT_EQ(lender->waiting(), 0u);
  target->Run(Drop{kMetadataPool, 100});
  const auto unused = lender->Next();
  EXPECT_EQ(unused.kind, kUnused);
  // The payload was set to 100, yet the buffer was in no message and so comes back with 0.
  EXPECT_THAT(unused.buffers.at(0).payloads, ElementsAre(0));
  EXPECT_EQ(InFlightOf(kMetadataPool), 2u);

  target->Run(Recycle{kDroppingPool, 1});
  host.AwaitLog("pool 3 did not support recycle mode\n");
  // Powering off must return what is still held: the three recycled images and the two remaining
  // metadata buffers.
  target->Run(Power{0});
  EXPECT_EQ(lender->outstanding(), 0u);
}

// A pool that its deletion detached waits for its buffers as spares: one released into it while
// it recycles every buffer goes back to the host, where adding it again waited for ever for the
// spare that the deletion held.
TEST_P(Buffers, APoolDetachedForItsDeletionRecyclesNothing) {
  LendFrames(1);
  target->Run(Recycle{kImagePool, 2});
  target->Run(DropDetached{kImagePool});
  // Mode 2 kept dropped images on the target in the test above; once the pool is detached the same
  // mode must let the image go.
  EXPECT_EQ(lender->Next().kind, kUnused);
  EXPECT_EQ(InFlightOf(kImagePool), 0u);
  target->Run(Power{0});
  EXPECT_EQ(lender->outstanding(), 0u);
}

// No buffers are lent, so the frame carries two null ones and has no release to wait for. Up to 52
// attached bytes are accepted. At 53 the call answers -1, but the frame still leaves, with the
// first 52 bytes.
TEST_P(Buffers, FrameThatWaitsForNothingLeavesAtOnceWithAtMost52Bytes) {
  for (const uint32_t length : {0u, 4u, 52u, 53u, 64u}) {
    const int32_t result = target->Try(HandOverNothing{length, length}).header.result;
    EXPECT_EQ(result, length > 52 ? -1 : 0) << length;
    // The short limit is part of the test: the frame must arrive within 1 ms.
    const auto frame = lender->Next(1ms);
    EXPECT_EQ(std::tuple(frame.kind, frame.pin, frame.buffers.size()),
              std::tuple(kFilled, kFramePin, 2u));
    std::vector<std::byte> expected(std::min(length, 52u));
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = Pattern(length, i);
    EXPECT_EQ(frame.attached, expected) << length;
  }
}

// Four releases are made. The count goes to 2 and 1, then the third and fourth both answer -255,
// while the callback count still climbs to 4. Only one buffer may come back for all of them.
TEST_P(Buffers, EveryReleaseCallsBackButOnlyTheLastReturns) {
  LendFrames(1);
  const Releases releases = target->Run(Releases{});
  EXPECT_THAT(releases.retain, ElementsAre(2, 1, -255, -255));
  EXPECT_THAT(releases.callbacks, ElementsAre(1, 2, 3, 4));
  const auto unused = lender->Next();
  EXPECT_EQ(unused.kind, kUnused);
  ASSERT_EQ(unused.buffers.size(), 1u);
  EXPECT_EQ(unused.buffers[0].pool, kMetadataPool);
  // Time for a second return to show itself, which would mean that the surplus release had sent
  // the buffer again.
  board.RunFor(1ms);
  EXPECT_EQ(lender->waiting(), 0u);
  EXPECT_EQ(InFlightOf(kMetadataPool), 0u);
}

TEST_P(Buffers, SlowHostHoldsFramesBackAndLosesNone) {
  LendFrames(kPoolDepth);
  lender->Pause();
  // Submitted rather than run, because the command must still be unanswered 20 ms later: the
  // paused host keeps the producer waiting, and the IO channel is not idle.
  target->Submit(Produce{.frames = kPoolDepth});
  board.RunFor(20ms);
  EXPECT_FALSE(host.channel("IO").idle());
  lender->Resume();
  // Frames must come in order, numbered from 0, with their patterns whole: none dropped or
  // overwritten during the pause.
  for (uint32_t number = 0; number < kPoolDepth; ++number) ExpectFrame(lender->Next(), number);
  EXPECT_EQ(lender->outstanding(), 0u);
}

// The 200 buffers go to the dropping pool and no command is sent to the target, so they must come
// back from its handling of the loans alone. A manager that waited for its own progress would miss
// the limit of one second.
TEST_P(Buffers, ManagerDoesNotWaitForItself) {
  std::vector<BufferLender::Buffer> buffers;
  for (int i = 0; i < 200; ++i)
    buffers.push_back(lender->Allocate(kDroppingPool, kMetadataPlaneSizes));
  lender->Lend(buffers);
  board.RunUntil([&] { return lender->outstanding() == 0; }, 1s, "all buffers");
}

TEST_P(Buffers, StreamingAllocatesNothing) {
  LendFrames(4);
  // The baseline is taken after the loan, so that only what streaming itself does can change the
  // text.
  const std::string heap = debug.Text(wire::DebugCommand::kHeapStatistics);
  uint32_t frames = 0;
  lender->Consume([&](const BufferLender::Delivery& frame) {
    ExpectFrame(frame, frames++);
    // Index 1 is the null buffer. Lending the other two again lets four frames' worth of buffers
    // carry 300 frames.
    lender->Lend({{frame.buffers[0], frame.buffers[2]}});
  });
  target->Run(Produce{.frames = 300});
  board.RunUntil([&] { return frames == 300; }, 1s, "all frames");
  EXPECT_EQ(debug.Text(wire::DebugCommand::kHeapStatistics), heap);
}

// Each loan here has something wrong with its count, planes, pool, addresses or length, and none
// may put a buffer into a pool. A sound loan at the end shows that the target still takes them.
TEST_P(Buffers, MalformedLoansAreRefused) {
  const uint32_t good = memory.Allocate(4096);
  // The count is set apart from the content: it may claim nine descriptors although just one is
  // filled in.
  const auto with = [&](uint32_t count, wire::vrnInterProcBuffDescr descriptor) {
    return wire::BufferMessage{kUnused, {count, {descriptor}}};
  };
  const wire::vrnInterProcBuffDescr sound{.plane_address = {good, good}, .plane_count = 2};
  const wire::BufferMessage messages[] = {
      with(9, sound),
      with(1, {.plane_address = {good, good}, .plane_count = 5}),
      with(1, {.plane_address = {good}, .plane_count = 1, .pool_index = 1}),
      with(1, {.plane_address = {good}, .plane_count = 1, .pool_index = kMaxPools}),
      with(1, {.plane_address = {0x4000, good}, .plane_count = 2}),
      with(1, {.plane_address = {good, 0xFFFFFF00}, .plane_count = 2}),
      with(1, {.plane_address = {0, good}, .plane_count = 2}),
  };
  for (const auto& message : messages) lender->SendMessage(message, sizeof(message));
  // The content is sound, but 55 bytes are one too few for a message with one descriptor; the same
  // content is accepted below with 56.
  lender->SendMessage(with(1, sound), 55);
  host.channel("BUF_H2T").Send({0x4000, 448, 0x10000000});
  host.channel("BUF_H2T").Send({0x4000, 1, kImagePool});
  host.channel("BUF_H2T").Send({good, 1, 0x0FFFFFFF});
  lender->AwaitTaken();
  // Dropping needs a buffer from the pool, so its failure shows that the pool stayed empty.
  EXPECT_EQ(target->Try(Drop{kImagePool}).header.result, -1);
  EXPECT_EQ(InFlightOf(kImagePool), 0u);

  lender->SendMessage(with(1, sound), 56);
  lender->AwaitTaken();
  EXPECT_EQ(InFlightOf(kImagePool), 1u);
}

// Of the four answers, only the first names an outstanding message. The second repeats an address
// already taken back, the third is 4 bytes off and the fourth is foreign, which makes three
// errors.
TEST_P(Buffers, OnlyOutstandingMessagesAreTakenBack) {
  LendFrames(4);
  std::vector<uint32_t> blocks;
  host.channel("BUF_T2H").Serve([&](const rig::Slot& slot) {
    blocks.push_back(slot.address);
    const uint32_t answers[] = {blocks[0], blocks[0], slot.address + 4, 0x4000};
    return rig::Slot{answers[blocks.size() - 1]};
  });
  target->Run(Produce{.frames = 4});
  // This is the last answer's error, so the count below sees the other two as well.
  host.AwaitLog("answer 0x4000 is no outstanding message");
  const auto is_error = [](const auto& entry) { return entry.type == wire::LogLineType::kError; };
  EXPECT_EQ(std::ranges::count_if(host.log().entries(), is_error), 3);
}

// Adds the times at which group 3's door-bell rings, by the board's clock, so that tests can
// measure the gaps between rings.
class DoorBellCadence : public Buffers {
 protected:
  DoorBellCadence() {
    host.WatchDoorBells([this](unsigned group) {
      if (group == 3) rings.push_back(board.now());
    });
  }

  // Each buffer goes in a slot of its own and comes back without a command, so n calls leave n
  // separate returns to be announced.
  void LendAndDrop(size_t count) {
    for (size_t i = 0; i < count; ++i) {
      lender->LendInSlot(lender->Allocate(kDroppingPool, kMetadataPlaneSizes));
    }
    lender->AwaitTaken();
  }

  std::vector<rig::Time> rings;
};
LOOPBACK_ON_EACH_PORT(DoorBellCadence);

// Sixty returns, 130 us apart, span at least 7.8 ms, or some 16 periods of 500 us. Ringing for
// each return would give 60 rings; here there must be fewer than 30, evenly spaced, with no return
// lost.
TEST_P(DoorBellCadence, RingsOnceAPeriodWhileSomethingIsPending) {
  target->Run(Cadence{500});
  for (int i = 0; i < 60; ++i) {
    LendAndDrop(1);
    board.RunFor(130us);
  }
  board.RunFor(3ms);
  EXPECT_EQ(lender->waiting(), 60u);
  ASSERT_GE(rings.size(), 15u);
  EXPECT_LT(rings.size(), 30u);
  for (size_t i = 1; i < rings.size(); ++i) {
    EXPECT_NEAR(rig::InSeconds(rings[i] - rings[i - 1]), 500e-6, 5e-6) << i;
  }
}

TEST_P(DoorBellCadence, TimerServesOneManagerOnly) {
  target->Run(Cadence{500});
  target->Run(Cadence{700, /*commands=*/1});  // The timer is taken: answers ring at once.
  rings.clear();
  for (int i = 0; i < 12; ++i) {
    LendAndDrop(1);
    EXPECT_EQ(target->Run(Increment{1}).value, 2u);
    board.RunFor(200us);
  }
  board.RunFor(1ms);
  EXPECT_EQ(lender->waiting(), 12u);
  ASSERT_GE(rings.size(), 4u);
  EXPECT_LE(rings.size(), 12u);
  for (size_t i = 1; i < rings.size(); ++i) {  // Whole periods apart.
    // A period with nothing pending may pass without a ring, so gaps of 500 or 1000 us both leave
    // a remainder of 0. A gap of 700 us, the refused period, would leave 200 us and fail.
    EXPECT_NEAR(std::remainder(rig::InSeconds(rings[i] - rings[i - 1]), 500e-6), 0, 5e-6) << i;
  }
  target->Run(Cadence{0, 1});
  target->Run(Cadence{0});
}

// Returns that wait for the next period must be announced when the cadence changes, whether the
// new value turns it off or is refused.
TEST_P(DoorBellCadence, NothingIsStrandedWhenItEndsOrIsRefused) {
  for (const uint32_t next : {0u, 2'000'000u, UINT32_MAX}) {
    // The task kernel's timer refuses a period of two seconds; the real-time kernel's takes it.
    if (next == 2'000'000u && GetParam() == Port::kMarlo) continue;
    // A period of 0.9 s is far longer than the steps that follow, so the timer does not ring by
    // itself in between.
    target->Run(Cadence{900'000});
    rings.clear();
    LendAndDrop(3);
    EXPECT_TRUE(rings.empty());
    target->Run(Cadence{next});
    // One ring announces all three pending returns. Afterwards no cadence is left, so the next
    // three ring once each and the total becomes 4.
    EXPECT_EQ(rings.size(), 1u);
    LendAndDrop(3);
    board.RunFor(1ms);
    EXPECT_EQ(rings.size(), 4u);
    EXPECT_EQ(lender->outstanding(), 0u);
  }
}

}  // namespace
}  // namespace loopback
