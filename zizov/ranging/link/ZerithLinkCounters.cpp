#include "zizov/ranging/link/ZerithLinkCounters.h"

#include "kernel/endpoints/ioreport.h"

namespace zerith {
namespace {

constexpr const char* kGroup = "ZerithService";
constexpr uint64_t kCountUnit = 0x6400000000000000, kByteUnit = 0x0900820000000000;

uint64_t ByteValue(void* counter) { return *static_cast<const uint8_t*>(counter); }
uint64_t LowHalf(void* counter) { return static_cast<uint32_t>(*static_cast<uint64_t*>(counter)); }
uint64_t Element(void* counters, uint32_t index) {
  const auto& values = *static_cast<const ZerithLinkCounters::PerIndex*>(counters);
  return index < values.size() ? values[index] : 0;
}

}  // namespace

void ZerithLinkCounters::ClearLink() {
  errors = {};
  transmitted = responses = events = {};
  empty_payloads = response_timeouts = sequence_mismatches = 0;
}

void ZerithLinkCounters::AddChannels(uint32_t identity) {
  const uint64_t base = uint64_t{identity} << 32;
  struct ByteChannel {
    uint32_t number;
    const char* name;
    uint8_t* counter;
  };
  // Slot 9 is the one that "RX_Oth_Err" reads; no receive error counts into it.
  const ByteChannel bytes[] = {{0, "RX_Trnsprt_Err", &errors[link_error::kResponseFlag]},
                               {1, "RX_Magic_Err", &errors[link_error::kBadMagic]},
                               {2, "RX_Msg_Lrg", &errors[link_error::kTooLong]},
                               {3, "RX_CRC_Err", &errors[link_error::kCrc]},
                               {4, "RX_Oth_Err", &errors[9]},
                               {8, "NULL_Pkt_Cnt", &empty_payloads},
                               {12, "Rsp_TO", &response_timeouts},
                               {13, "Rsp_Seq_Msmtch", &sequence_mismatches}};
  for (const ByteChannel& channel : bytes) {
    (void)MRL_ioreport_add_simple_channel({.id = base + channel.number,
                                           .group = kGroup,
                                           .subgroup = channel.name,
                                           .unit = kCountUnit},
                                          ByteValue, channel.counter);
  }
  struct ArrayChannel {
    uint32_t number;
    const char* name;
    PerIndex* counters;
  };
  const ArrayChannel arrays[] = {
      {5, "Pkts_Tx", &transmitted}, {6, "Rsp_Rx", &responses}, {7, "Evt_Rx", &events}};
  for (const ArrayChannel& channel : arrays) {
    (void)MRL_ioreport_add_array_channel({.id = base + channel.number,
                                          .group = kGroup,
                                          .subgroup = channel.name,
                                          .unit = kCountUnit,
                                          .value_count = spu::wire::zerith::kIndexCount},
                                         Element, channel.counters);
  }
  struct LogChannel {
    uint32_t number;
    const char* name;
    uint64_t* counter;
  };
  const LogChannel logs[] = {{9, "Log_Curr_SRAM", &log_staged},
                             {10, "Log_Tot_DRAM", &log_flushed},
                             {11, "Log_Drpd_QFul", &log_dropped}};
  for (const LogChannel& channel : logs) {
    (void)MRL_ioreport_add_simple_channel(
        {.id = base + channel.number, .group = kGroup, .subgroup = channel.name, .unit = kByteUnit},
        LowHalf, channel.counter);
  }
}

}  // namespace zerith
