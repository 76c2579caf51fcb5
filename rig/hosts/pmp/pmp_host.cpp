#include "rig/hosts/pmp/pmp_host.h"

#include <cstring>

#include "k4417pmp/wire/addresses.h"
#include "rig/board/failure.h"

namespace rig {
namespace {

namespace pw = k4417pmp::wire;
namespace region = pw::region;

template <typename T>
void Put(std::span<std::byte> bytes, uint64_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

bool IsBatteryNotice(uint64_t word) {
  return pw::TypeOf(word) == pw::Type::kBattery &&
         pw::SubtypeOf(word) == static_cast<uint8_t>(pw::BatterySubtype::kSample);
}

}  // namespace

PmpHost::PmpHost(KernelHost& host) : host_(host) {
  host_.Listen(pw::kEndpoint, [this](uint64_t word) {
    if (IsBatteryNotice(word)) {
      ++battery_notices_;
    } else {
      words_.push_back(word);
    }
  });
}

uint64_t PmpHost::Call(uint64_t word, Duration limit) {
  Send(word);
  return Receive(limit);
}

uint64_t PmpHost::Receive(Duration limit) {
  host_.board().RunUntil([this] { return !words_.empty(); }, limit, "a word on \"pmp\"");
  const uint64_t word = words_.front();
  words_.pop_front();
  return word;
}

std::optional<uint64_t> PmpHost::TryReceive() {
  if (words_.empty()) return std::nullopt;
  const uint64_t word = words_.front();
  words_.pop_front();
  return word;
}

uint64_t PmpHost::AwaitHello(Duration limit) {
  const uint64_t hello = Receive(limit);
  if (pw::TypeOf(hello) != pw::Type::kSystem ||
      pw::SubtypeOf(hello) != static_cast<uint8_t>(pw::SystemSubtype::kHello))
    throw Failure(Format("no hello on \"pmp\" but 0x%llx", static_cast<unsigned long long>(hello)));
  return hello;
}

uint64_t PmpHost::SetUp(const PmpPeriods& periods) {
  if (!region_) region_ = host_.Allocate(region::kSize);
  const std::span<std::byte> bytes = region_.bytes;
  // The DRAM power table: synthetic values.
  for (uint32_t i = 0; i < region::kDramPowerTableSize / 4; ++i)
    Put<uint32_t>(bytes, region::kDramPowerTable + 4 * i, 100 + i);
  for (uint32_t adc = 0; adc < 2; ++adc) {
    Put(bytes, region::telemetry::kHardwarePeriods + 4 * adc, periods.hardware[adc]);
    Put(bytes, region::telemetry::kSoftwarePeriods + 4 * adc, periods.software[adc]);
  }
  for (const pw::address::Relocation& relocation : pw::address::kRelocations) {
    Put(bytes, region::kRelocation + sizeof(region::RelocationEntry) * relocation.entry,
        relocation.address);
  }
  const uint64_t answer =
      Call(pw::Word(pw::Type::kSystem, pw::SystemSubtype::kSetUp, region_.address));
  hub_page_ = pw::kHubPage.in(answer);
  return answer;
}

std::span<const std::byte> PmpHost::HubPage() const {
  if (hub_page_ == 0) return {};
  return host_.board().bus().Bytes(hub_page_ << 12, pw::hub::kPageSize);
}

std::string PmpHost::NodeName(uint32_t node) const {
  const std::span<const std::byte> page = HubPage();
  if (page.empty()) return {};
  const char* name =
      reinterpret_cast<const char*>(page.data() + pw::hub::kNames + pw::hub::kNameSize * node);
  return std::string(name, strnlen(name, pw::hub::kNameSize));
}

uint64_t PmpHost::NodeEnergy(uint32_t node) const {
  const std::span<const std::byte> page = HubPage();
  uint64_t value = 0;
  if (!page.empty()) std::memcpy(&value, page.data() + pw::hub::kEnergies + 8 * node, 8);
  return value;
}

}  // namespace rig
