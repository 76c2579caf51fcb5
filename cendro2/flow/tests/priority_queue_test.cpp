/*
 * Checks the order in which queued commands leave the priority queue, and which it refuses. The
 * fixture builds zeroed ENCODE records, writes a frame number and type into them, queues them
 * under rising sequence numbers, and drains the queue into a string of frame numbers that a test
 * compares with the order it expects. A drain ends when no command is ready, which need not mean
 * that the queue is empty, so several tests queue more frames and drain again.
 */
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cendro2/flow/CCENDROPriorityQueue.h"
#include "cendro2/wire/commands.h"

namespace cendro {
namespace {

using Queue = CCENDROPriorityQueue;

/// ENCODE records, which the queue reads for frame number and type, and names for them.
class QueueTest : public testing::Test {
 protected:
  std::byte* Record(uint32_t codec, uint32_t frame_number, uint32_t frame_type) {
    // The queue is handed a bare pointer into this record, so the fixture must keep it alive; a
    // deque does not move its elements when it grows at the end.
    std::vector<std::byte>& record = records_.emplace_back(wire::EncodeLayoutOf(codec).size);
    wire::CENDRO_PICMGMT_FRAMEINFO_DATA info{};
    info.frame_number = frame_number;
    info.frame_type = frame_type;
    std::memcpy(record.data() + wire::EncodeLayoutOf(codec).frame_info, &info, sizeof info);
    return record.data();
  }

  // Frame types as used here: 1 is a P frame, 2 and 11 are B frames, and 3 is a non-B frame that
  // opens a stream.
  bool Encode(uint32_t client, uint32_t frame, uint32_t type, uint32_t b_order = 0,
              uint32_t queue_index = 0, uint32_t codec = wire::kCodecH264) {
    const uint32_t id =
        codec == wire::kCodecH264 ? wire::CCENDRO_CMD_AVC_ENCODE : wire::CCENDRO_CMD_HEVC_ENCODE;
    // The sequence number is raised before use, so the first command gets 1. It is the age by
    // which commands of equal priority are ordered.
    return queue_.Enqueue(client, ++sequence_, id, Record(codec, frame, type),
                          Queue::FrameInfo(0, b_order, 0, queue_index));
  }

  /// The frame numbers as they leave, "c" marking a closing frame.
  std::string Drain() {
    // Reads the frame number at the H.264 offset and through the command pointer, so it suits only
    // H.264 ENCODEs, not commands queued with a null record.
    std::string order;
    sCmdInformation job{};
    while (queue_.Dequeue(job)) {
      wire::CENDRO_PICMGMT_FRAMEINFO_DATA info;
      std::memcpy(&info, static_cast<std::byte*>(job.command) + wire::kAvcEncode.frame_info,
                  sizeof info);
      if (!order.empty()) order += ' ';
      order += std::to_string(info.frame_number) + (job.closing_frame ? "c" : "");
    }
    return order;
  }

  Queue queue_{Trace(), Trace()};
  std::deque<std::vector<std::byte>> records_;
  uint32_t sequence_ = 0;
};

TEST_F(QueueTest, OrdersByPriorityThenAge) {
  uint32_t index = 0;
  ASSERT_TRUE(queue_.AddClient(100, index, wire::kCodecH264));
  ASSERT_TRUE(queue_.AddClient(200, index, wire::kCodecH264));
  EXPECT_EQ(index, 1u);
  ASSERT_TRUE(Encode(200, 1, 1));
  ASSERT_TRUE(Encode(100, 2, 1));
  ASSERT_TRUE(Encode(200, 3, 1, 0, /*queue_index=*/1));
  EXPECT_EQ(Drain(), "1 2 3");

  // Frame 5 is younger than frame 4, but client 100's raised priority now outweighs age.
  queue_.SetClientPriority(100, 5);
  ASSERT_TRUE(Encode(200, 4, 1));
  ASSERT_TRUE(Encode(100, 5, 1));
  EXPECT_EQ(Drain(), "5 4");
}

TEST_F(QueueTest, SequenceNumbersCompareAcrossTheirWrap) {
  uint32_t index = 0;
  ASSERT_TRUE(queue_.AddClient(1, index, wire::kCodecH264));
  ASSERT_TRUE(queue_.AddClient(2, index, wire::kCodecH264));
  // The older frame belongs to the client added second, so neither a plain comparison, where 0 <
  // UINT32_MAX, nor the order of the clients would give "7 8".
  sequence_ = UINT32_MAX - 1;
  ASSERT_TRUE(Encode(2, 7, 1));  // Sequence UINT32_MAX.
  ASSERT_TRUE(Encode(1, 8, 1));  // Sequence 0, younger.
  EXPECT_EQ(Drain(), "7 8");
}

TEST_F(QueueTest, BFramesFollowTheirReferenceWithFirmwareRateControl) {
  uint32_t index = 0;
  ASSERT_TRUE(queue_.AddClient(1, index, wire::kCodecH264));
  queue_.SetClientUseFirmwareRC(1, true);
  ASSERT_TRUE(Encode(1, 0, 3));
  ASSERT_TRUE(Encode(1, 1, 2, 1));
  ASSERT_TRUE(Encode(1, 2, 11, 2));
  // Frames 1 and 2 need a later non-B frame to leave first, and none is queued yet.
  EXPECT_EQ(Drain(), "0") << "the B frames wait at the head";
  ASSERT_TRUE(Encode(1, 3, 1));
  ASSERT_TRUE(Encode(1, 4, 2, 1));
  ASSERT_TRUE(Encode(1, 5, 2, 2));
  ASSERT_TRUE(Encode(1, 6, 1));
  // Frame 3 overtakes the older B frames 1 and 2 and readies them, as both numbers lie below 3.
  // Frames 4 and 5 lie above it, so they wait until 6 has left.
  EXPECT_EQ(Drain(), "3 1 2 6 4 5");
}

TEST_F(QueueTest, OrderingValueBSortsARunOfBFrames) {
  uint32_t index = 0;
  ASSERT_TRUE(queue_.AddClient(1, index, wire::kCodecH264));
  queue_.SetClientUseFirmwareRC(1, true);
  ASSERT_TRUE(Encode(1, 0, 3));
  ASSERT_TRUE(Encode(1, 1, 2, 3));
  ASSERT_TRUE(Encode(1, 2, 11, 1));
  ASSERT_TRUE(Encode(1, 3, 2, 2));
  ASSERT_TRUE(Encode(1, 4, 1));
  // Once frame 4 has left, the B frames go by ordering values 1, 2, 3, which belong to frames 2, 3
  // and 1, and not by age.
  EXPECT_EQ(Drain(), "0 4 2 3 1");
}

TEST_F(QueueTest, CompleteTurnsTheLastBIntoAClosingP) {
  uint32_t index = 0;
  ASSERT_TRUE(queue_.AddClient(1, index, wire::kCodecH264));
  queue_.SetClientUseFirmwareRC(1, true);
  ASSERT_TRUE(Encode(1, 0, 3));
  ASSERT_TRUE(Encode(1, 1, 2, 1));
  ASSERT_TRUE(Encode(1, 2, 2, 2));
  queue_.Complete(1, 0, 0);  // Names a non-B frame: nothing changes.
  queue_.Complete(1, 9, 0);  // Names no frame.
  EXPECT_EQ(Drain(), "0");
  // Frame 2 becomes the reference that frame 1 was waiting for, so it leaves first, marked as
  // closing, and frame 1 follows without a new P frame from the host.
  queue_.Complete(1, 2, 0);
  EXPECT_EQ(Drain(), "2c 1");
  wire::CENDRO_PICMGMT_FRAMEINFO_DATA info;
  // Each Encode call appends one record, so index 2 is frame 2. The queue writes the new type
  // through the pointer it was given.
  std::memcpy(&info, records_[2].data() + wire::kAvcEncode.frame_info, sizeof info);
  EXPECT_EQ(info.frame_type, 1u) << "the record learns the new type";
}

// Firmware rate control is never switched on for this client, so the B frame 1 need not wait for
// frame 2.
TEST_F(QueueTest, WithoutFirmwareRateControlEveryCommandIsReady) {
  uint32_t index = 0;
  ASSERT_TRUE(queue_.AddClient(1, index, wire::kCodecHevc));
  ASSERT_TRUE(Encode(1, 0, 3, 0, 0, wire::kCodecHevc));
  ASSERT_TRUE(Encode(1, 1, 2, 0, 0, wire::kCodecHevc));
  ASSERT_TRUE(Encode(1, 2, 1, 0, 0, wire::kCodecHevc));
  sCmdInformation job{};
  ASSERT_TRUE(queue_.Dequeue(job));
  ASSERT_TRUE(queue_.Dequeue(job));
  EXPECT_EQ(job.codec, wire::kCodecHevc);
  EXPECT_EQ(job.command_id, wire::CCENDRO_CMD_HEVC_ENCODE);
}

TEST_F(QueueTest, DropRewindsTheLastReference) {
  uint32_t index = 0;
  ASSERT_TRUE(queue_.AddClient(1, index, wire::kCodecH264));
  queue_.SetClientUseFirmwareRC(1, true);
  ASSERT_TRUE(Encode(1, 0, 3));
  ASSERT_TRUE(Encode(1, 3, 1));
  EXPECT_EQ(Drain(), "0 3");
  ASSERT_TRUE(Encode(1, 1, 2));
  // B frame 1 was queued while 3 was the last reference, yet the rewind still holds it back.
  // Without the rewind it would be ready and, being older than frame 4, would leave first.
  queue_.RestoreClientLastNonBFrameNumber(1, 3);  // Frame 3 was dropped.
  // B frame 1 now counts as after the last reference, and a new P readies it.
  ASSERT_TRUE(Encode(1, 4, 1));
  EXPECT_EQ(Drain(), "4 1");
}

TEST_F(QueueTest, RefusesAFullQueueAThirteenthClientAndStrangers) {
  uint32_t index = 0;
  // The ids double as slot numbers here, and the alternating codec gives six clients of each.
  for (uint32_t client = 0; client < Queue::kMaxClients; ++client)
    ASSERT_TRUE(queue_.AddClient(client, index, client % 2));
  EXPECT_FALSE(queue_.AddClient(12, index, 0));
  uint32_t h264 = 0, hevc = 0;
  queue_.GetNumClientsPerCodec(h264, hevc);
  EXPECT_EQ(h264, 6u);
  EXPECT_EQ(hevc, 6u);

  // The depth limit holds for each queue by itself, as the ENCODE for queue 1 below shows.
  for (uint32_t n = 0; n < Queue::kQueueDepth; ++n) ASSERT_TRUE(Encode(0, n, 1));
  EXPECT_FALSE(Encode(0, 64, 1));
  EXPECT_TRUE(Encode(0, 64, 1, 0, /*queue_index=*/1)) << "the other queue has room";
  EXPECT_FALSE(Encode(99, 0, 1));
  EXPECT_FALSE(queue_.RemoveClient(99));

  // Slots 0 to 11 are all taken, so removing client 5 leaves slot 5 as the only one free for
  // client 42.
  ASSERT_TRUE(queue_.RemoveClient(5));
  ASSERT_TRUE(queue_.AddClient(42, index, 1));
  EXPECT_EQ(index, 5u) << "the lowest free slot";
  EXPECT_EQ(queue_.GetClientIndexFromID(42), 5u);
}

TEST_F(QueueTest, FlushTakesQueueZeroFirstReadyOrNot) {
  uint32_t index = 0;
  ASSERT_TRUE(queue_.AddClient(1, index, wire::kCodecH264));
  queue_.SetClientUseFirmwareRC(1, true);
  ASSERT_TRUE(Encode(1, 5, 1, 0, 1));
  ASSERT_TRUE(Encode(1, 1, 2, 0, 0));  // Not ready.
  ASSERT_TRUE(queue_.Enqueue(1, ++sequence_, wire::CCENDRO_CMD_STOP, nullptr, {}));
  std::vector<uint32_t> ids;
  sCmdInformation job{};
  while (queue_.Flush(1, job)) ids.push_back(job.command_id);
  // 6 is the H.264 ENCODE and 9 the STOP. Queue 0 gives up its waiting B frame and then the STOP,
  // before the older ENCODE in queue 1.
  EXPECT_EQ(ids, (std::vector<uint32_t>{6, 9, 6}));
  EXPECT_FALSE(queue_.Flush(7, job));
}

}  // namespace
}  // namespace cendro
