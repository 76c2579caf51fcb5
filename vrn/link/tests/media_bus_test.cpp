// The media bus of one image against the rig's stand-in for a peer.
#include "rig/devices/vrn/peer_doorbell.h"
#include "rig/hosts/vrn/media_bus_peer.h"
#include "vrn/link/tests/loopback_rig.h"

namespace loopback {
namespace {

namespace wire = vrn::wire;
using namespace std::chrono_literals;
using enum wire::BusStatus;
using Peer = rig::MediaBusPeer;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr uint32_t kRingSize = 192 + 4096;
constexpr uint32_t kIdle = 0, kRunning = 1, kDraining = 2;
// On the wire this marks a handle as the receiver's own block, not the sender's. In an index that
// the image reports it marks a block of the peer's.
constexpr uint32_t kPeerBlock = 0xFF000000;
/// As the host names it; the image finds it at 0xF1000100.
constexpr uint32_t kPeerDoorbell = 0x01000100;

std::vector<std::byte> PatternOf(uint32_t length) {
  std::vector<std::byte> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = Pattern(length, i);
  return bytes;
}

class MediaBus : public OnEachPort {
 protected:
  // The blocks are counted after power-on but before the endpoint opens, so a test that frees all
  // it allocated must come back to blocks_at_start.
  MediaBus() {
    target->ConnectPeerInterrupt(to_image.interrupt());
    to_peer.interrupt().Connect([this](bool rung) {
      if (!rung) return;
      to_peer.Acknowledge(1);
      if (peer_listens) peer.OnDoorBell();
    });
    target->Boot();
    target->Run(Power{1});
    blocks_at_start = memory.blocks().size();
    target->Run(Opening());
  }

  BusOpen Opening() {
    const auto [interrupt, acknowledge] = target->peer_interrupt();
    return {0,         peer.to_image().address(),
            kRingSize, peer.from_image().address(),
            kRingSize, kPeerDoorbell,
            interrupt, acknowledge};
  }

  uint32_t State(uint32_t endpoint = 0) { return target->Run(BusState{endpoint}).state; }

  // Once the offer is accepted the image is the block's second user, so `users` reads 2 until an
  // unmap or a finished close brings it back to 1.
  rig::HostMemory::Block OfferBlock() {
    const auto block = *memory.CreateBlock(16384, 0);
    EXPECT_EQ(peer.Map(block.handle, block.size), kDone);
    return block;
  }

  // Answers the buffer as the image resolved it, with address 0 if it lies in no block the image
  // knows. The count must rise by one, so that the answer is not an older message's. kReportSap
  // keeps hold of the buffer, which the drain test relies on.
  BusBuffer SendToReport(Peer::Buffer buffer) {
    const uint32_t before = target->Run(BusReport{}).messages;
    peer.Send({kReportSap, {buffer}});
    board.RunFor(1ms);
    const BusReport report = target->Run(BusReport{});
    EXPECT_EQ(report.messages, before + 1);
    return report.buffer;
  }

  rig::PeerDoorbell to_image{board.bus(), "to image", 0xF1000200,
                             target->peer_interrupt().acknowledge_register};
  rig::PeerDoorbell to_peer{board.bus(), "to peer", 0xF1000100, 0xF1000104};
  Peer peer{board, memory, kRingSize, [this] { to_image.Ring(1); }};
  bool peer_listens = true;
  size_t blocks_at_start;
};
LOOPBACK_ON_EACH_PORT(MediaBus);

TEST_P(MediaBus, HellosAreAnsweredAndTagsComeBack) {
  const Peer::Answer answer = peer.Hello();
  EXPECT_STREQ(base::Load<wire::BusHello>(answer.bytes)->text, "hello DMBus ACK\n");
  EXPECT_EQ(answer.bytes.size(), 76u);

  peer_listens = false;
  for (int i = 0; i < 5; ++i) target->Run(BusPing{});  // One more than there are tags.
  host.AwaitLog("No Endpoint is running to send the Ping Message\n");
  EXPECT_TRUE(host.log().Contains("Run out of cmdDepth !!!\n"));
  peer_listens = true;
  peer.OnDoorBell();
  // The four pings that got a tag and these six make the 10 hellos; the fifth above was never
  // sent. Six pings on four tags must use some again, hence the time for answers between them.
  for (int i = 0; i < 6; ++i) {
    board.RunFor(1ms);
    target->Run(BusPing{});
  }
  board.RunFor(1ms);
  EXPECT_EQ(peer.hello_count(), 10u);
  EXPECT_THAT(debug.Info("DMBusManager"), HasSubstr("acked = 10\n  total command processed = 1\n"));
}

TEST_P(MediaBus, PeersBuffersComeBackUnderItsOwnHandle) {
  const auto block = OfferBlock();
  // A message takes 212 bytes before its payload, so 812 fills 1,024 and is the most that fits.
  // Its record takes 1,088 bytes of the ring's 4,096, so this run of lengths makes both rings
  // wrap.
  for (const uint32_t length : {0, 1, 44, 45, 500, 812, 812, 812, 300, 812, 700}) {
    // `last` ends on the block's last byte, 16380 + 4 = 16384. Inverting 100 + 4 bytes of 0x0F
    // leaves 104 of 0xF0; more would mean a write outside the buffers.
    const Peer::Buffer first{block.handle, 64, 100}, last{block.handle, 16380, 4};
    std::ranges::fill(memory.Bytes(block.address, block.size), std::byte{0x0F});
    peer.Send({kInvertSap, {first, last}, PatternOf(length)});

    const Peer::BufferMessage back = peer.Next();
    EXPECT_EQ(back.payload, PatternOf(length));
    EXPECT_THAT(back.buffers, ElementsAre(Peer::Buffer{block.handle | kPeerBlock, 64, 100},
                                          Peer::Buffer{block.handle | kPeerBlock, 16380, 4}));
    EXPECT_EQ(std::ranges::count(memory.Bytes(block.address, block.size), std::byte{0xF0}), 104);
    EXPECT_THAT(peer.Bytes(first), testing::Each(std::byte{0xF0}));
  }
  // An unmap must give the size that was mapped, and a refused one leaves the block mapped, so the
  // next still succeeds.
  EXPECT_EQ(peer.Unmap(block.handle, block.size + 1), kNotMapped);
  EXPECT_EQ(peer.Unmap(block.handle, block.size), kDone);
  EXPECT_EQ(peer.Unmap(block.handle, block.size), kNotMapped);
  EXPECT_EQ(memory.blocks().at(block.handle).users, 1u);
}

TEST_P(MediaBus, OwnBlocksAreOfferedUsedAndWithdrawn) {
  const BusMalloc block = target->Run(BusMalloc{1000});
  EXPECT_EQ(memory.blocks().at(block.handle).tag_word, 0x4550534Du);
  target->Run(BusSend{7, 20, {block.address + 8, 16, block.index}});
  EXPECT_THAT(peer.Next().buffers, ElementsAre(Peer::Buffer{block.handle, 8, 16}));
  const BusBuffer back = SendToReport({block.handle | kPeerBlock, 8, 16});
  EXPECT_EQ(std::tuple(back.address, back.size, back.index),
            std::tuple(block.address + 8, 16u, block.index));

  // Refused in turn for a payload one byte over the limit, an address below the block, an index
  // past the 32 slots, and a peer's slot that holds nothing. Run accepts each answer, so the
  // refusal shows only in that nothing waits at the peer.
  const BusSend unsendable[] = {{0, 813, {block.address, 16, block.index}},
                                {0, 0, {block.address - 4, 16, block.index}},
                                {0, 0, {block.address, 16, 32}},
                                {0, 0, {block.address, 16, kPeerBlock}}};
  for (const BusSend& send : unsendable) target->Run(send);
  target->Run(BusFree{block.address + 4, block.index});
  host.RefuseSharedMemory(1);
  EXPECT_EQ(target->Run(BusMalloc{1000}).address, 0u);
  EXPECT_EQ(peer.waiting(), 0u);
  EXPECT_EQ(peer.mapped_count(), 1u);

  target->Run(BusFree{block.address, block.index});
  board.RunFor(1ms);
  EXPECT_EQ(memory.blocks().size(), blocks_at_start);
}

// Own and offered blocks fill separate tables of 32. The refused map of an unknown handle at the
// start takes up no slot, or the last offer in the loop would fail.
TEST_P(MediaBus, TablesHoldThirtyTwoBlocks) {
  EXPECT_EQ(peer.Map(0xBAD, 64), kCannotMap);
  for (int i = 0; i < 32; ++i) {
    EXPECT_NE(target->Run(BusMalloc{64}).address, 0u);
    OfferBlock();
  }
  EXPECT_EQ(target->Run(BusMalloc{64}).address, 0u);
  EXPECT_EQ(peer.Map(memory.CreateBlock(16384, 0)->handle, 64), kCannotMap);

  target->Run(BusClose{});
  EXPECT_EQ(State(), kIdle);
  for (const auto& [handle, block] : memory.blocks()) EXPECT_EQ(block.users, 1u) << handle;
}

TEST_P(MediaBus, MapsOnlyWhatLiesInHostMemory) {
  const auto block = *memory.CreateBlock(16384, 0);
  // The first address lies outside host memory. The second keeps the true address, but from 0x1000
  // up its sum with the length no longer fits 32 bits: 0x1000 + 0xFFFFF000 wraps to 0.
  const rig::Slot wild[] = {{0x4000, 16384}, {block.address, 0xFFFFF000}};
  for (const rig::Slot& spoilt : wild) {
    host.settings().edit_shared_memory_answer = [&](rig::Slot& answer) {
      answer.address = spoilt.address;
      answer.length = spoilt.length;
    };
    EXPECT_EQ(peer.Map(block.handle, block.size), kCannotMap);
  }
  host.settings().edit_shared_memory_answer = {};
  EXPECT_EQ(peer.Map(block.handle, block.size), kDone);
}

TEST_P(MediaBus, DrainsUntilHeldBuffersAreHandedBack) {
  const auto block = OfferBlock();
  SendToReport({block.handle, 0, 8});
  const BusBuffer held = SendToReport({block.handle, 8, 8});
  // Both messages hold slot 0 of the peer's table, one reference each. References count per block,
  // so handing `held` back twice settles both.
  EXPECT_EQ(held.index, kPeerBlock);

  target->Run(BusClose{});
  // Opening has no effect on an endpoint that still drains.
  target->Run(Opening());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(State(), kDraining);
    EXPECT_EQ(memory.blocks().at(block.handle).users, 2u);
    // A send on a draining endpoint gives the reference back, but nothing reaches the peer.
    target->Run(BusSend{.buffer = held});
  }
  EXPECT_EQ(State(), kIdle);
  EXPECT_EQ(memory.blocks().at(block.handle).users, 1u);
  EXPECT_EQ(peer.waiting(), 0u);
  EXPECT_TRUE(host.log().Contains("EndPointUnset remap not by local 2\n"));

  target->Run(Opening());
  peer.Hello();
}

TEST_P(MediaBus, SurvivesAHostilePeer) {
  const auto block = OfferBlock();
  // 16380 + 5 is one byte too far; the next two sums wrap round to 1 and 0, which a check of the
  // end alone would let through; the last handle names no block. The messages still arrive, only
  // without an address.
  for (const Peer::Buffer outside : {Peer::Buffer{block.handle, 16380, 5},
                                     {block.handle, ~0ul, 2},
                                     {block.handle, 1, ~0ul},
                                     {0xBAD, 0, 1}}) {
    EXPECT_EQ(SendToReport(outside).address, 0u);
  }
  const wire::sCDMediaBusManagerEndPointSendBufMsgCmd nine{
      {.command = wire::BusCommand::kBuffers, .tag = 0xFFFE}, kReportSap, 9};
  peer.SendRaw(base::BytesOf(nine));
  peer.SendRaw(base::BytesOf(nine.header));
  peer.SendRaw(base::BytesOf(wire::BusHeader{.command = wire::BusCommand{9}}));
  peer.SendRaw(PatternOf(10));
  peer.SendRaw(PatternOf(1025));
  peer.Send({.sap_id = 99});
  peer.Hello();
  EXPECT_EQ(target->Run(BusReport{}).messages, 4u);
  EXPECT_THAT(debug.Info("DMBusManager"), HasSubstr("failed = 3\n"));

  // A multiple of 64, as an index must be, but far past the 4,096 bytes of records.
  peer.to_image().header().write_index = 0x7FFFFFC0;
  to_image.Ring(1);
  host.AwaitLog("corrupt ring");
  // Mended, the ring stays closed until the host sets the endpoint up again.
  peer.to_image().header().write_index = peer.to_image().header().read_index = 0;
  peer.SendRaw(PatternOf(10));
  board.RunFor(5ms);
  EXPECT_EQ(peer.to_image().header().read_index, 0u) << "nothing read";
  target->Run(BusClose{});
  target->Run(Opening());
  peer.Hello();
}

TEST_P(MediaBus, RefusesEndpointsThatLieAnywhereElse) {
  EXPECT_EQ(State(), kRunning);
  EXPECT_EQ(State(4), 0xFFFFu);
  // Each spoils one field of an opening for endpoint 1: an endpoint out of range, a ring with no
  // room, a ring outside host memory, a size that overflows, and a door-bell whose four bytes run
  // past 0x0FFFFFFF. Run accepts each answer, so only the state tells that the endpoint stayed
  // shut.
  void (*const spoilers[])(BusOpen&) = {
      [](BusOpen& open) { open.endpoint = 4; },
      [](BusOpen& open) { open.in_size = 0; },
      [](BusOpen& open) { open.out_ring = 0x4000; },
      [](BusOpen& open) { open.in_size = UINT32_MAX; },
      [](BusOpen& open) { open.doorbell = 0x0FFFFFFE; },
  };
  for (const auto spoil : spoilers) {
    BusOpen open = Opening();
    open.endpoint = 1;
    spoil(open);
    target->Run(open);
    EXPECT_EQ(State(1), kIdle);
  }
}

}  // namespace
}  // namespace loopback
