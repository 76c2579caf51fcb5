// The back-channel host against records laid out here as the image would lay them out.
#include "rig/hosts/camera/back_channel_host.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "rig/board/failure.h"

namespace rig::camera {
namespace {

using namespace std::chrono_literals;
namespace wire = ::q6isp::wire;

constexpr uint32_t kBase = 0x1000'0000;
constexpr uint32_t kSize = 1 << 20;
constexpr uint32_t kRecord = kBase + 0x100;
constexpr uint32_t kArea = kBase + 0x1000;
constexpr uint32_t kBuffer = kBase + 0x2000;

class BackChannelHostTest : public testing::Test {
 protected:
  BackChannelHostTest() { board.bus().AddRam("host memory", kBase, kSize); }

  template <typename T>
  Slot Place(T record, uint16_t id) {
    record.header.id = id;
    memory.Write(kRecord, record);
    return {kRecord, sizeof(T), sizeof(T)};
  }
  Slot Rpc(uint32_t sub_command, std::initializer_list<wire::sBackChannelRPCEntry> entries) {
    wire::sBackChannelRPC rpc{};
    rpc.one = 1;
    rpc.sub_command = sub_command;
    rpc.entry_count = static_cast<uint32_t>(entries.size());
    std::ranges::copy(entries, rpc.entries);
    return Place(rpc, wire::CISP_CMD_BACK_CHANNEL_RPC);
  }
  void FileArea(const std::string& name, uint32_t word196, uint32_t word200) {
    wire::sCIspCmdBackChannelDbgRPCFileInfo area{};
    std::memcpy(area.name, name.data(), name.size());
    area.name_length = static_cast<uint32_t>(name.size());
    area.word196 = word196;
    area.word200 = word200;
    area.result = 0xFF;
    memory.Write(kArea, area);
  }
  wire::sCIspCmdBackChannelDbgRPCFileInfo Area() {
    return memory.Read<wire::sCIspCmdBackChannelDbgRPCFileInfo>(kArea);
  }

  Board board;
  HostMemory memory{board, kBase, kSize};
  unsigned repolls = 0;
  BackChannelHost host{board, memory, [this] { ++repolls; }};
};

TEST_F(BackChannelHostTest, KeepsNotificationsAndAnswersThemWithStatusZero) {
  wire::sErrorNotification error{};
  error.header.status = static_cast<wire::Status>(7);
  error.channel = 2;
  error.code = 10;
  error.value = 0x1234;
  const Slot request = Place(error, wire::CISP_CMD_CH_ERROR_NOTIFICATION);
  EXPECT_EQ(host.Serve(request), request);
  EXPECT_EQ(memory.Read<wire::sErrorNotification>(kRecord).header.status, wire::Status::kDone);
  ASSERT_EQ(host.RecordsOf(wire::CISP_CMD_CH_ERROR_NOTIFICATION).size(), 1u);
  const auto kept = base::Load<wire::sErrorNotification>(host.records()[0].bytes);
  EXPECT_EQ(kept->value, 0x1234u);
}

TEST_F(BackChannelHostTest, FailsTheRunForWhatNoDriverAccepts) {
  struct Case {
    const char* what;
    uint16_t id;
    uint32_t length;
    uint32_t count_or_entries;
  };
  const Case cases[] = {
      {"unknown id", 0x0E09, 12, 0},
      {"a lone trace record", wire::CISP_CMD_CH_SIGNPOST_NOTIFICATION, 48, 0},
      {"a short error notification", wire::CISP_CMD_CH_ERROR_NOTIFICATION, 16, 0},
      {"an empty batch", wire::CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP, 3088, 0},
      {"a batch of 65", wire::CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP, 3088, 65},
      {"nine buffers", wire::CISP_CMD_BACK_CHANNEL_RPC, 196, 9},
  };
  for (const Case& c : cases) {
    std::vector<std::byte> record(c.length);
    std::memcpy(record.data() + 4, &c.id, 2);
    const uint32_t word = c.count_or_entries;
    if (c.id == wire::CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP) std::memcpy(&record[12], &word, 4);
    if (c.id == wire::CISP_CMD_BACK_CHANNEL_RPC) std::memcpy(&record[64], &word, 4);
    memory.WriteBytes(kRecord, record);
    EXPECT_THROW(host.Serve({kRecord, c.length, c.length}), Failure) << c.what;
  }
}

TEST_F(BackChannelHostTest, FailsTheRunForARemoteBufferOutsideHostMemory) {
  for (const auto entry : {wire::sBackChannelRPCEntry{kBase - 16, 0, 32, 0},
                           wire::sBackChannelRPCEntry{kBase + kSize - 16, 0, 32, 0},
                           wire::sBackChannelRPCEntry{kBuffer, 1, 16, 0}}) {
    EXPECT_THROW(host.Serve(Rpc(13, {entry})), Failure) << entry.address_low;
  }
  EXPECT_THROW(host.Serve(Rpc(wire::kRPCFileRead, {{kArea, 0, 100, 0}, {kBuffer, 0, 16, 0}})),
               Failure)
      << "a file area of the wrong size";
}

TEST_F(BackChannelHostTest, ChecksEveryRecordOfABatch) {
  wire::sTraceBatch batch{};
  batch.count = 3;
  for (auto& record : batch.records) record.id = wire::CISP_CMD_CH_SIGNPOST_NOTIFICATION;
  batch.records[1].event = 0x1A7;
  batch.records[3].id = 0xFFFF;  // Behind the last: not looked at.
  batch.id = wire::CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP;
  memory.Write(kRecord, batch);
  const Slot request{kRecord, sizeof(batch), sizeof(batch)};
  EXPECT_EQ(host.Serve(request), request);
  ASSERT_EQ(host.Traces().size(), 3u);
  EXPECT_EQ(host.Traces()[1].event, 0x1A7u);

  batch.records[2].id = wire::CISP_CMD_CH_ERROR_NOTIFICATION;
  memory.Write(kRecord, batch);
  EXPECT_THROW(host.Serve(request), Failure);
}

TEST_F(BackChannelHostTest, GrantsMemoryCacheAsTold) {
  wire::sMCacheRequest request{};
  request.stream = 1;
  request.requested = 760'320;
  EXPECT_TRUE(host.Serve(Place(request, wire::CISP_CMD_MCACHE_REQUEST)));
  auto answer = memory.Read<wire::sMCacheRequest>(kRecord);
  EXPECT_EQ(answer.granted, 760'320u);
  EXPECT_EQ(answer.data_stream_count, 1u);
  EXPECT_EQ(answer.data_streams[0], 1u);

  host.GrantMCache(
      1, {.kind = BackChannelHost::MCacheGrant::Kind::kPart, .part = 524'288, .ids = {4, 5, 6, 7}});
  EXPECT_TRUE(host.Serve(Place(request, wire::CISP_CMD_MCACHE_REQUEST)));
  answer = memory.Read<wire::sMCacheRequest>(kRecord);
  EXPECT_EQ(answer.granted, 524'288u);
  EXPECT_EQ(answer.data_stream_count, 4u) << "as many as the host answers, even past three";
  EXPECT_EQ(answer.data_streams[2], 6u);

  host.GrantMCache(2, {.kind = BackChannelHost::MCacheGrant::Kind::kNothing});
  wire::sMCacheUpdate update{};
  update.stream = 2;
  update.requested = 4096;
  update.granted = 99;
  EXPECT_TRUE(host.Serve(Place(update, wire::CISP_CMD_MCACHE_UPDATE)));
  EXPECT_EQ(memory.Read<wire::sMCacheUpdate>(kRecord).granted, 0u);
}

TEST_F(BackChannelHostTest, ServesFilesFromItsTable) {
  std::vector<std::byte> file(40);
  for (size_t i = 0; i < file.size(); ++i) file[i] = std::byte(i);
  host.files()["ref/a.bin"] = file;

  FileArea("ref/a.bin", 4, 16);  // Read 16 bytes from offset 4.
  EXPECT_TRUE(host.Serve(Rpc(wire::kRPCFileRead, {{kArea, 0, 208, 0}, {kBuffer, 0, 16, 0}})));
  EXPECT_EQ(Area().result, 0u);
  const std::span<std::byte> read = memory.Bytes(kBuffer, 16);
  EXPECT_EQ(read[0], std::byte{4});
  EXPECT_EQ(read[15], std::byte{19});
  EXPECT_EQ(memory.Read<wire::sBackChannelRPC>(kRecord).status, 0u);

  FileArea("ref/a.bin", 0, 0);
  EXPECT_TRUE(host.Serve(Rpc(wire::kRPCFileInfo, {{kArea, 0, 208, 0}})));
  EXPECT_EQ(Area().word196, 40u);

  FileArea("out.bin", 3, 0);  // Write 3 bytes, then append 3.
  EXPECT_TRUE(host.Serve(Rpc(wire::kRPCFileWrite, {{kArea, 0, 208, 0}, {kBuffer, 0, 16, 0}})));
  FileArea("out.bin", 3, 1);
  EXPECT_TRUE(host.Serve(Rpc(wire::kRPCFileWrite, {{kArea, 0, 208, 0}, {kBuffer, 0, 16, 0}})));
  const std::vector<std::byte> written{std::byte{4}, std::byte{5}, std::byte{6},
                                       std::byte{4}, std::byte{5}, std::byte{6}};
  EXPECT_EQ(host.files()["out.bin"], written);

  FileArea("missing", 0, 16);
  EXPECT_TRUE(host.Serve(Rpc(wire::kRPCFileRead, {{kArea, 0, 208, 0}, {kBuffer, 0, 16, 0}})));
  EXPECT_NE(Area().result, 0u);
}

TEST_F(BackChannelHostTest, AnswersOtherProceduresWithAText) {
  host.RemoteAnswer("RPC Id is 0x7", 3);
  memory.WriteBytes(kBuffer, std::vector<std::byte>(32, std::byte{0xEE}));
  EXPECT_TRUE(host.Serve(Rpc(1, {{kBuffer, 0, 8, 0}})));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(memory.Bytes(kBuffer, 8).data())), "RPC Id ")
      << "cut to the buffer, terminated";
  EXPECT_EQ(memory.Bytes(kBuffer, 9)[8], std::byte{0xEE});
  EXPECT_EQ(memory.Read<wire::sBackChannelRPC>(kRecord).status, 3u);
  EXPECT_THROW(host.RemoteAnswer("", 7), Failure);
}

// The image's remote-procedure check runs the procedure the host names on one buffer of 1,024
// bytes: named 4, 5 or 6, a file request without a file's area, which the host refuses.
TEST_F(BackChannelHostTest, RefusesAFileRequestOfTheRemoteProcedureCheck) {
  for (const uint32_t sub_command : {wire::kRPCFileInfo, wire::kRPCFileRead, wire::kRPCFileWrite}) {
    memory.WriteBytes(kBuffer, std::vector<std::byte>(1024, std::byte{0xEE}));
    EXPECT_TRUE(host.Serve(Rpc(sub_command, {{kBuffer, 0, 1024, 0}}))) << sub_command;
    EXPECT_EQ(memory.Read<wire::sBackChannelRPC>(kRecord).status, wire::kRPCExeParameter);
    const std::span<const std::byte> buffer = memory.Bytes(kBuffer, 1024);
    EXPECT_EQ(std::ranges::count(buffer, std::byte{0xEE}), 1024) << "the buffer untouched";
  }
}

TEST_F(BackChannelHostTest, HoldsALateAnswerAndWhatComesBehindIt) {
  host.AnswerLate(wire::CISP_CMD_CH_FRAMEDONE_TIMEOUT, 30ms);
  wire::sControllerNotification notification{};
  notification.id_word = wire::CISP_CMD_CH_FRAMEDONE_TIMEOUT;
  memory.Write(kRecord, notification);
  const Slot request{kRecord, sizeof(notification), sizeof(notification)};
  EXPECT_FALSE(host.Serve(request));
  board.RunFor(29ms);
  EXPECT_EQ(repolls, 0u);
  EXPECT_FALSE(host.Serve(request)) << "offered again before its time";
  board.RunFor(1ms);
  EXPECT_EQ(repolls, 1u);
  EXPECT_EQ(host.Serve(request), request);
  EXPECT_EQ(host.records().size(), 1u) << "kept once";
  EXPECT_EQ(host.Serve(request), request) << "the next is answered at once";
}

TEST_F(BackChannelHostTest, DelaysEveryAnswer) {
  host.Delay(2ms);
  const Slot request = Place(wire::sMCacheRelease{}, wire::CISP_CMD_MCACHE_RELEASE);
  EXPECT_FALSE(host.Serve(request));
  board.RunFor(2ms);
  EXPECT_EQ(host.Serve(request), request);
  EXPECT_EQ(host.records()[0].arrival, Time{});
}

TEST_F(BackChannelHostTest, DropsOrSpoilsOneAnswer) {
  const Slot request = Place(wire::sMCacheRelease{}, wire::CISP_CMD_MCACHE_RELEASE);
  host.DropNext(wire::CISP_CMD_MCACHE_RELEASE);
  EXPECT_EQ(host.Serve(request), Slot{});
  host.AnswerWrong(wire::CISP_CMD_MCACHE_RELEASE, BackChannelHost::WrongAnswer::kOtherAddress);
  EXPECT_EQ(host.Serve(request)->address, kRecord + 64);
  host.AnswerWrong(wire::CISP_CMD_MCACHE_RELEASE, BackChannelHost::WrongAnswer::kTooLong);
  EXPECT_EQ(host.Serve(request)->length, request.argument + 1);
  EXPECT_EQ(host.Serve(request), request);
}

}  // namespace
}  // namespace rig::camera
