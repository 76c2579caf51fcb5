// The profile service as the host drives it: its configuration, the wake profiler's records, and
// the queue in host memory.
#include <algorithm>

#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/opcodes.h"
#include "zizov/wire/profile.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

namespace profile = spu::profile;
using profile::ConfigureRecord;
using profile::Record;

constexpr uint32_t kProfileKey = 0x10000004;  // Its row's index, on its own endpoint.
constexpr uint32_t kApp = 0;

class ProfileScenario : public HubScenario {
 protected:
  AopHost::Reply Get(uint32_t property) {
    return hub().GetProperty("profile", kProfileKey, property);
  }
  AopHost::Reply Command(uint32_t opcode, std::vector<std::byte> input = {}) {
    return hub().Call("profile", kProfileKey, static_cast<uint16_t>(opcode), input);
  }
  std::vector<Record> ReadRecords() {
    const AopHost::Reply reply = Get(profile::property::kRecords);
    EXPECT_EQ(reply.status, spu::kOk);
    std::vector<Record> records(reply.payload.size() / sizeof(Record));
    if (!records.empty())
      std::memcpy(records.data(), reply.payload.data(), records.size() * sizeof(Record));
    return records;
  }
  /// Lets the hub wake the host once, through "misc".
  void WakeOnce() {
    ASSERT_EQ(hub().Call("misc", kApp, 33, Bytes(uint32_t{1})).status, spu::kOk);
    hub().HostOff("misc");
    board.RunFor(1100ms);
    hub().HostOn("misc");
  }
};

TEST_F(ProfileScenario, TheDefaultConfigurationDoesNotFitOneReply) {
  // Profilers 6 and 7 have five events set: the fifth finds no room in 228 bytes.
  EXPECT_EQ(Get(profile::property::kConfiguration).status, spu::kNoMemory);
  ConfigureRecord records[2] = {{.profiler = 10, .operation = 0, .mask = 3},
                                {.profiler = 14, .operation = 0, .mask = 1}};
  EXPECT_EQ(
      hub()
          .SetProperty("profile", kProfileKey, profile::property::kConfiguration, Bytes(records))
          .status,
      spu::kBadArgument);
  const uint32_t counters_request[] = {10, 0};
  const AopHost::Reply counters =
      Command(profile::command::kProfilerCommand, Bytes(counters_request));
  EXPECT_EQ(counters.status, spu::kOk);
  EXPECT_EQ(counters.payload.size(), 4u * 34);
  // The profiler 10 record before the bad one was not applied either: nothing was counted.
  WakeOnce();
  EXPECT_EQ(U32(Command(profile::command::kProfilerCommand, Bytes(counters_request)).payload, 4),
            0u);
}

TEST_F(ProfileScenario, TheWakeProfilerCountsAndRecordsEachWake) {
  const ConfigureRecord wake{.profiler = 10, .operation = 0, .mask = 3};
  ASSERT_EQ(Command(profile::command::kConfigure, Bytes(wake)).status, spu::kOk);
  ReadRecords();  // Whatever came before.
  WakeOnce();
  const std::vector<Record> records = ReadRecords();
  const auto found = std::ranges::find(records, profile::code::kWakeRecord, &Record::code);
  ASSERT_NE(found, records.end());
  EXPECT_EQ(found->body[0], 1u);  // The scheduled wake's reason.
  const uint32_t request[] = {10, 0};
  EXPECT_EQ(U32(Command(profile::command::kProfilerCommand, Bytes(request)).payload, 4), 1u);
  const uint32_t wrong_selector[] = {10, 1};
  EXPECT_EQ(Command(profile::command::kProfilerCommand, Bytes(wrong_selector)).status,
            spu::kBadArgument);
}

TEST_F(ProfileScenario, CommandsCheckTheirInput) {
  EXPECT_EQ(Command(profile::command::kApplyText, Bytes(std::string_view("7:5:1"))).status,
            spu::kBadArgument);
  EXPECT_EQ(Command(profile::command::kApplyText, Bytes(std::string_view("7:5\0", 4))).status,
            spu::kError);
  EXPECT_EQ(Command(profile::command::kApplyText, Bytes(std::string_view("7:5:1\0", 6))).status,
            spu::kOk);
  EXPECT_EQ(Command(profile::command::kKeepNewest, Bytes(uint32_t{0})).status, spu::kOk);
  EXPECT_TRUE(ReadRecords().empty());
  ASSERT_EQ(
      hub()
          .SetProperty("profile", kProfileKey, profile::property::kDeadline, Bytes(uint32_t{5000}))
          .status,
      spu::kOk);
  const uint32_t left = U32(Get(profile::property::kDeadline).payload);
  EXPECT_GT(left, 4000u);
  EXPECT_LE(left, 5000u);
  board.RunFor(10ms);
  EXPECT_EQ(U32(Get(profile::property::kDeadline).payload), 0u);  // The marker cleared it.
}

TEST_F(ProfileScenario, TheQueueTakesRecordsAndLeavesOneSlotFree) {
  constexpr uint32_t kDataSize = 10 * sizeof(Record);
  const HostBuffer queue = aop.host().Allocate(4096);
  (void)base::Store(queue.bytes, kDataSize, profile::queue::kDataSize);
  profile::QueueSetting setting{.enable = 1, .size = 4096, .address = queue.address};
  ASSERT_EQ(
      hub().SetProperty("profile", kProfileKey, profile::property::kQueue, Bytes(setting)).status,
      spu::kOk);
  // Twelve flush markers, more than the queue holds while the host reads nothing.
  for (int i = 0; i < 12; ++i) ASSERT_EQ(Command(profile::command::kFlush).status, spu::kOk);
  const AopHost::Report notification = hub().AwaitReport("profile", profile::kQueueReport);
  EXPECT_EQ(U32(notification.payload), profile::code::kQueueNotification);
  board.RunFor(5ms);
  const uint32_t write = *base::Load<uint32_t>(queue.bytes, profile::queue::kWriteOffset);
  EXPECT_EQ(write, kDataSize - sizeof(Record));
  const auto first = *base::Load<Record>(queue.bytes, profile::queue::kDataOffset);
  const auto last =
      *base::Load<Record>(queue.bytes, profile::queue::kDataOffset + write - sizeof(Record));
  EXPECT_EQ(last.sequence - first.sequence, 8u);

  // A range that the kernel will not register is refused, and the queue logs it.
  profile::QueueSetting unmappable{.enable = 1, .size = 4096, .address = 0xFFFF'FFFF'FFFF'F000};
  EXPECT_EQ(hub()
                .SetProperty("profile", kProfileKey, profile::property::kQueue, Bytes(unmappable))
                .status,
            spu::kError);
  aop.host().syslog().AwaitLine("CheckMacros:   error: e00002bc");
  EXPECT_TRUE(std::ranges::any_of(aop.host().syslog().lines(), [](const SyslogLine& line) {
    return line.text == "CheckMacros:   error: e00002bc" &&
           line.origin.starts_with("profile_queue");
  }));
  // The queue set before went with it: markers stay in the ring.
  const uint32_t host_read = write;
  (void)base::Store(queue.bytes, host_read, profile::queue::kReadOffset);
  ASSERT_EQ(Command(profile::command::kFlush).status, spu::kOk);
  board.RunFor(5ms);
  EXPECT_EQ(*base::Load<uint32_t>(queue.bytes, profile::queue::kWriteOffset), write);

  // A size that is no multiple of a record is refused.
  (void)base::Store(queue.bytes, uint32_t{100}, profile::queue::kDataSize);
  EXPECT_EQ(
      hub().SetProperty("profile", kProfileKey, profile::property::kQueue, Bytes(setting)).status,
      spu::kBadArgument);
}

}  // namespace
}  // namespace rig
