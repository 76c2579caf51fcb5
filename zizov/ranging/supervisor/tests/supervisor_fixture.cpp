#include "zizov/ranging/supervisor/tests/supervisor_fixture.h"

#include <cstring>

#include "rig/hosts/aop/ranging_firmware.h"

namespace rig {

namespace zw = spu::wire::zerith;

uint16_t U16(const std::vector<std::byte>& bytes, size_t offset) {
  return base::Load<base::Le<uint16_t>>(bytes, offset).value_or(0xFFFF);
}
uint64_t U64(const std::vector<std::byte>& bytes, size_t offset) {
  return base::Load<base::Le<uint64_t>>(bytes, offset).value_or(~uint64_t{0});
}

void SupervisorScenario::SetUp() {
  HubScenario::SetUp();
  for (const auto& [name, key] :
       {std::pair{kChipEndpoint, &chip_key_}, std::pair{kEndpoint, &key_}}) {
    const std::vector<AopHost::Report> reports = hub().TakeReports(name);
    ASSERT_FALSE(reports.empty());
    ASSERT_EQ(reports[0].type, spu::report_type::kAnnouncement);
    *key = reports[0].key;
  }
}

void SupervisorScenario::BootChip() {
  chip().PowerUp();
  ASSERT_EQ(U32(hub().AwaitReport(kChipEndpoint, zw::report::kBootStage).payload), 1u);
  const std::vector<std::byte> records = PlaceRangingFirmware(aop.host(), 11).records;
  ASSERT_EQ(hub().Call(kChipEndpoint, chip_key_, zw::command::kDownload, records).status, spu::kOk);
  board.RunUntil([&] { return chip().running(); }, 3s, "the chip runs");
  (void)hub().TakeReports(kChipEndpoint);
}

void SupervisorScenario::TakeCharge() {
  ASSERT_EQ(Set(sv::property::kRoute, Bytes(uint8_t{1})).status, spu::kOk);
  ASSERT_EQ(Command(sv::command::kResetJobs).status, spu::kOk);
  ASSERT_EQ(AwaitEvent(sv::event_kind::kJobsReset).kind, sv::event_kind::kJobsReset);
}

AopHost::Reply SupervisorScenario::Command(uint16_t opcode, std::span<const std::byte> input) {
  return hub().Call(kEndpoint, key_, opcode, input);
}
AopHost::Reply SupervisorScenario::Set(uint32_t property, std::span<const std::byte> value) {
  return hub().SetProperty(kEndpoint, key_, property, value);
}
AopHost::Reply SupervisorScenario::Get(uint32_t property) {
  return hub().GetProperty(kEndpoint, key_, property);
}

std::vector<SupervisorScenario::Event> SupervisorScenario::TakeEvents() {
  for (AopHost::Report& report : hub().TakeReports(kEndpoint)) {
    if (report.type != spu::report_type::kEvent) continue;
    pending_.push_back({U32(report.payload), report.timestamp, std::move(report.payload)});
  }
  std::vector<Event> events(pending_.begin(), pending_.end());
  pending_.clear();
  return events;
}

SupervisorScenario::Event SupervisorScenario::AwaitEvent(uint32_t kind, Duration limit) {
  Event found{.kind = ~0u};
  const auto Look = [&] {
    for (AopHost::Report& report : hub().TakeReports(kEndpoint))
      if (report.type == spu::report_type::kEvent)
        pending_.push_back({U32(report.payload), report.timestamp, std::move(report.payload)});
    for (auto at = pending_.begin(); at != pending_.end(); ++at) {
      if (at->kind != kind) continue;
      found = *at;
      pending_.erase(at);
      return true;
    }
    return false;
  };
  if (!board.TryRunUntil(Look, limit)) ADD_FAILURE() << "no event of kind " << kind;
  return found;
}

void SupervisorScenario::RunCheckingIn(Duration span) {
  const Time end = board.now() + span;
  while (board.now() < end) {
    if (!last_check_in_ || board.now() - *last_check_in_ >= 4s) {
      EXPECT_EQ(Command(sv::command::kCheckIn).status, spu::kOk);
      last_check_in_ = board.now();
    }
    board.RunFor(std::min<Duration>(end - board.now(), 100ms));
  }
}

sv::ServiceRequest SupervisorScenario::Request(uint16_t ticket, uint8_t type, uint8_t trigger_event,
                                               uint32_t mac_mode, uint16_t start_opcode) {
  sv::ServiceRequest request{};
  request.ticket = ticket;
  request.mac_mode = mac_mode;
  request.job_type = type;
  request.trigger_event = trigger_event;
  const base::Le<uint16_t> header(sv::ChipHeader(sv::kClassCommand, start_opcode));
  std::memcpy(request.parameters + 16, &header, sizeof(header));
  return request;
}

sv::Trigger SupervisorScenario::Trigger(uint16_t ticket, uint64_t delay_us) {
  return {
      .ticket = ticket, .delay_us = delay_us, .uncertainty = 50, .time_base = sv::kTimeBaseChip};
}

std::vector<RangingChip::Packet> SupervisorScenario::ChipCommands(uint16_t opcode) {
  std::vector<RangingChip::Packet> found;
  for (const auto& [index, payload] : aop.ranging_chip().commands()) {
    const uint16_t header = base::Load<base::Le<uint16_t>>(payload).value_or(0);
    if (index == 0 && header == sv::ChipHeader(sv::kClassCommand, opcode)) found.push_back(payload);
  }
  return found;
}

}  // namespace rig
