// Idle time per data master and for the whole GPU, turned into busy percentages at each sample,
// and the power record's busy marks. The accounts outlive a firmware restart in the host's record.
#include <cstring>

#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"

namespace gpufw {
namespace {

using wire::GfxUtilisationAccount;

struct Accounts {
  GfxUtilisationAccount data_masters[kDataMasters];
  GfxUtilisationAccount gpu;
  wire::GfxUtilisationRecord* record = nullptr;
};
constinit Accounts accounts;

uint64_t Now() { return orvNow().count(); }

void CloseIdle(GfxUtilisationAccount& account, uint64_t now) {
  account.idle = account.idle + orvTimeDelta(now, account.idle_since);
}

uint32_t StateWord(uint32_t dm, uint32_t offset) {
  const auto* word = HostRecord<uint32_t>(orvHost.root->data_master_states[dm] + offset);
  return word != nullptr ? base::ReadOnce(*word) : 0;
}

uint32_t SampleUnit(GfxUtilisationAccount& account) {
  const uint64_t now = Now();
  if (account.idle_flag != 0) {
    CloseIdle(account, now);
    account.idle_since = now;
  }
  const uint64_t elapsed = orvTimeDelta(now, account.window_start);
  const uint64_t idle = account.idle;
  account.window_start = now;
  account.idle = 0;
  const uint32_t busy = elapsed == 0 ? 100 : static_cast<uint32_t>(100 - idle * 100 / elapsed);
  account.busy_percent = busy;
  return busy;
}

bool AllDataMastersIdle() {
  return accounts.data_masters[0].idle_flag != 0 && accounts.data_masters[1].idle_flag != 0 &&
         accounts.data_masters[2].idle_flag != 0;
}

/// The idle transition when a flag changes: the clock is read once, for the times it records.
[[gnu::noinline]] void MarkIdleChanged(GfxUtilisationAccount& account) {
  const uint64_t now = Now();
  if (account.idle_flag == 0) {
    account.idle_flag = 1;
    account.idle_since = now;
  }
  const bool all_idle = AllDataMastersIdle();
  if (all_idle == (accounts.gpu.idle_flag != 0)) return;
  accounts.gpu.idle_flag = all_idle ? 1 : 0;
  if (all_idle) {
    accounts.gpu.idle_since = now;
  } else {
    CloseIdle(accounts.gpu, now);
  }
}

}  // namespace

void OrvUtilisationInit(uint64_t record) {
  accounts.record = HostRecord<wire::GfxUtilisationRecord>(record);
  if (accounts.record == nullptr) return;
  if (accounts.record->valid != 0) {
    std::memcpy(accounts.data_masters, accounts.record->data_masters, sizeof accounts.data_masters);
    accounts.gpu = accounts.record->gpu;
    return;
  }
  const uint64_t now = Now();
  for (GfxUtilisationAccount* account : {&accounts.data_masters[0], &accounts.data_masters[1],
                                         &accounts.data_masters[2], &accounts.gpu}) {
    *account = {};
    account->idle_since = now;
    account->window_start = now;
    account->idle_flag = 1;
  }
  accounts.record->valid = 1;
}

void OrvUtilisationSave() {
  if (accounts.record == nullptr) return;
  std::memcpy(accounts.record->data_masters, accounts.data_masters, sizeof accounts.data_masters);
  accounts.record->gpu = accounts.gpu;
}

void OrvUtilisationSample() {
  uint32_t busy[kDataMasters + 1];
  for (uint32_t dm = 0; dm < kDataMasters; ++dm) busy[dm] = SampleUnit(accounts.data_masters[dm]);
  busy[kDataMasters] = SampleUnit(accounts.gpu);
  OrvStatsAdd(stats_type::kUtilisation, {busy[0], busy[1], busy[2], busy[3], Now()});
}

// The idle and busy transitions run on every scheduling pass; nearly always nothing changes, and
// the clock is read only when a flag does.
void OrvDmMarkIdle(uint32_t dm) {
  GfxUtilisationAccount& account = accounts.data_masters[dm];
  if (account.idle_flag != 0 && AllDataMastersIdle() == (accounts.gpu.idle_flag != 0)) return;
  MarkIdleChanged(account);
}

void OrvDmMarkBusy(uint32_t dm) {
  GfxUtilisationAccount& account = accounts.data_masters[dm];
  if (account.idle_flag == 0 && accounts.gpu.idle_flag == 0) return;
  const uint64_t now = Now();
  if (account.idle_flag != 0) {
    account.idle_flag = 0;
    CloseIdle(account, now);
  }
  if (accounts.gpu.idle_flag != 0) {
    accounts.gpu.idle_flag = 0;
    CloseIdle(accounts.gpu, now);
  }
}

void OrvDmMarkBusyIfWork() {
  for (uint32_t dm = 0; dm < kDataMasters; ++dm) {
    if (StateWord(dm, wire::kDataMasterStateWords[dm].submitted) != 0) OrvDmMarkBusy(dm);
  }
  if (!RecoveryPending()) orvThreads.interrupt.Post(interrupt_event::kResume);
}

void OrvGpuBusyMark(bool busy, uint32_t lane) {
  auto* power = HostRecord<wire::GpuPowerRecord>(orvHost.root->power_record);
  if (power == nullptr) return;
  bool counts_busy = busy && lane != 3;
  if (!counts_busy) {
    uint64_t mask = busy ? 0xFFull << (8 * lane) : 0;
    uint32_t counted = 0;
    for (uint32_t dm = 0; dm < kDataMasters; ++dm) {
      const wire::DataMasterStateWords& words = wire::kDataMasterStateWords[dm];
      for (uint32_t i = 0; i < words.lane_words; ++i) mask |= StateWord(dm, words.lanes[i]);
      counted += StateWord(dm, words.counted);
    }
    const bool idle = (mask & 0xFF000000) != 0 && (mask & 0x00FFFFFF) == 0 && counted == 0;
    counts_busy = !idle;
  }
  if (counts_busy) {
    if (power->gpu_idle != 0) {
      power->busy_since = Now();
      power->gpu_idle = 0;
    }
    return;
  }
  if (power->gpu_idle == 0) {
    const uint64_t now = Now();
    power->idle_since = now;
    power->busy_total = static_cast<uint32_t>(power->busy_total + (now - power->busy_since));
  }
  power->gpu_idle = 1;
}

}  // namespace gpufw
