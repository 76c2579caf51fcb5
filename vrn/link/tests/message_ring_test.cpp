// The inter-processor ring's record format, against the rig's own reading of it.
#include <deque>

#include <gtest/gtest.h>

#include "rig/hosts/vrn/peer_ring.h"
#include "vrn/link/MessageRing.h"

namespace {

using vrn::RingReadError;
using vrn::wire::RingFormat;
using Bytes = std::vector<std::byte>;

constexpr uint32_t kBase = 0x1000000, kRingSize = 192 + 1024;

// Both ends of one ring over the same bytes: the peer allocates it and lays it out, and the
// image's MessageRing is given that memory. The members are built in the order declared, so the
// memory exists before the ring that lies in it.
struct Ends {
  explicit Ends(RingFormat format = RingFormat::kCurrent)
      : ram(board.bus().AddRam("host", kBase, 0x10000)),
        peer(memory, kRingSize, format),
        ring(memory.Bytes(peer.address(), kRingSize)) {}

  Bytes Random(size_t length) {
    Bytes bytes(length);
    for (std::byte& byte : bytes) byte = static_cast<std::byte>(board.random()());
    return bytes;
  }

  rig::Board board;
  std::span<std::byte> ram;
  rig::HostMemory memory{board, kBase, 0x10000};
  rig::PeerRing peer;
  vrn::MessageRing ring;
};

// A record is 16 bytes and its payload, rounded up to 64: 48 bytes take 64, 49 take 128. One that
// does not fit before the end of the data goes to the start, so from 960 a payload of 100 ends at
// 128. A write that would make the indices equal is refused, since equal means empty; hence 1,008
// bytes, a record of 1,024, never fit. The last three cases have an index past the data or off the
// alignment.
TEST(MessageRing, PlacesRecordsByTheIndices) {
  const struct {
    uint32_t read, write, length;
    std::optional<uint32_t> new_write;
  } cases[] = {
      {0, 0, 48, 64},   {0, 0, 49, 128},  {512, 960, 100, 128}, {128, 960, 100, {}},
      {0, 960, 48, {}}, {64, 960, 48, 0}, {512, 384, 48, 448},  {512, 448, 48, {}},
      {0, 0, 1008, {}}, {0, 1024, 1, {}}, {4096, 0, 1, {}},     {0, 4, 1, {}},
  };
  for (const auto& [read, write, length, new_write] : cases) {
    Ends ends;
    ends.peer.header().read_index = read;
    ends.peer.header().write_index = write;
    EXPECT_EQ(ends.ring.Write(Bytes(length), 0, 0), new_write.has_value()) << read << " " << write;
    EXPECT_EQ(ends.peer.header().write_index, new_write.value_or(write));
  }
}

TEST(MessageRing, WritesWhatThePeerReads) {
  Ends ends;
  ends.ring.Initialize();
  EXPECT_EQ(ends.memory.Read<uint64_t>(ends.peer.address()), 0x00070000'00000400u);
  std::deque<Bytes> sent;
  for (uint32_t step = 0; step < 5000; ++step) {
    const Bytes payload = ends.Random(ends.board.random()() % 400);
    if (ends.ring.Write(payload, 7, 9)) sent.push_back(payload);
    // Two reads for three writes let the ring fill, so that Write also refuses; `sent` holds only
    // what it took, in order.
    if (step % 3 == 0) continue;
    const auto message = ends.peer.Read();
    ASSERT_EQ(message.has_value(), !sent.empty());
    if (!message) continue;
    ASSERT_EQ(std::tie(message->payload, message->word0, message->word2),
              std::tuple(sent.front(), 7u, 9u));
    sent.pop_front();
  }
}

TEST(MessageRing, ReadsBothFormatsAndDropsOnlyWhatIsTooLarge) {
  for (const RingFormat format : {RingFormat::kCurrent, RingFormat::kLegacy}) {
    Ends ends(format);
    std::deque<Bytes> sent;
    for (uint32_t step = 0; step < 5000; ++step) {
      const Bytes payload = ends.Random(ends.board.random()() % 400);
      if (ends.peer.Write(payload, 7, 9)) sent.push_back(payload);
      if (step % 3 == 0) continue;

      Bytes room(256);
      const auto message = ends.ring.Read(room);
      if (sent.empty() || sent.front().size() > room.size()) {
        ASSERT_EQ(message.error(), sent.empty() ? RingReadError::kEmpty : RingReadError::kTooLarge);
      } else {
        room.resize(message.value().length);
        ASSERT_EQ(room, sent.front());
        ASSERT_EQ(message->word2, format == RingFormat::kCurrent ? 9u : 0u);
      }
      // A record too large for `room` is consumed by the failed read, so the next read must give
      // the one after it.
      if (!sent.empty()) sent.pop_front();
    }
  }
}

// A header that makes no sense for the memory given is corrupt: nothing is read, no index moves,
// nothing is written. A header nobody wrote yet (all zero) reads as an empty ring.
TEST(MessageRing, RefusesAHeaderThatMakesNoSense) {
  struct Case {
    const char* what;
    uint32_t data_size, read, write;
  };
  const Case cases[] = {
      {"a data size off the record alignment", 1000, 0, 64},
      {"a data size past the memory given", 2048, 0, 64},
      {"a data size of 0 under a written index", 0, 0, 64},
      {"a read index past the data", 1024, 1024, 64},
      {"a write index off the record alignment", 1024, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ends ends;
    // With a whole record waiting, a refusal can only come from the spoilt header and not from an
    // empty ring.
    ASSERT_TRUE(ends.peer.Write(Bytes(48)));
    ends.peer.header().data_size = c.data_size;
    ends.peer.header().read_index = c.read;
    ends.peer.header().write_index = c.write;
    Bytes room(256);
    EXPECT_EQ(ends.ring.Read(room).error(), RingReadError::kCorrupt);
    EXPECT_EQ(ends.peer.header().read_index, c.read) << "no index moved";
    EXPECT_FALSE(ends.ring.Sound());
    EXPECT_FALSE(ends.ring.Write(Bytes(16), 0, 0));
    EXPECT_EQ(ends.peer.header().write_index, c.write);
  }
  Ends blank;
  // Here the equal indices make the difference: the same data size of 0 under a write index of 64
  // is corrupt above.
  blank.peer.header() = {};
  Bytes room(256);
  EXPECT_EQ(blank.ring.Read(room).error(), RingReadError::kEmpty);
  EXPECT_TRUE(blank.ring.Unwritten());
}

}  // namespace
