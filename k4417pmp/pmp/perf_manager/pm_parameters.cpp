// The "PM" parameters: 32-bit ids of 4-bit fields, class in bits 28-31, each naming one word of
// the manager's configuration (masks, real-time thresholds, controller thresholds, floors).
#include <cctype>
#include <cstdio>

#include "k4417pmp/main/param_provider.h"
#include "k4417pmp/main/platform.h"
#include "k4417pmp/pmp/perf_manager/manager.h"
#include "k4417pmp/pmp/perf_manager/perf_manager.h"
#include "k4417pmp/wire/performance.h"
#include "k4417pmp/wire/shared_region.h"

namespace k4417pmp {
namespace {

namespace desc = wire::performance::PmDescription;

// Extracts the 4-bit field whose lowest bit is `shift`: Nibble(0x15120000, 24) is 5. The result
// can be as large as 15, so callers must check it against the smaller tables before indexing.
constexpr uint32_t Nibble(uint32_t id, unsigned shift) { return (id >> shift) & 0xF; }

// Indexed by the metric field of an id. Entries 0 and 1 are null because no metric has those
// numbers, and Name prints "<null>" for them and for any field above 7.
constexpr const char* kMetrics[] = {nullptr,
                                    nullptr,
                                    "constraint",
                                    "rt-rd-bw-threshold",
                                    "rt-wr-bw-threshold",
                                    "bw-threshold",
                                    "stall-freq-threshold",
                                    "l2c-fill-rate-threshold"};
// The order must match the words that follow `up_level` in a controller's level, because Resolve
// uses the same number as an offset from that member.
constexpr const char* kWords[] = {"up-level", "up-debounce", "down-level", "down-debounce"};
// Distance in bytes between the names of two groups in the description block, so group 2 starts at
// byte 88. A group's level names lie inside its own stride.
constexpr uint32_t kGroupStride = 44;
constexpr uint32_t kGroups = 4;

/// The word that an id names, or null.
uint32_t* Resolve(uint32_t id) {
  PerfManager& pm = Pm();
  // Without a configuration no id resolves, so both Get and Set answer kNoParameter.
  if (pm.config == nullptr) return nullptr;
  const uint32_t kind = Nibble(id, 28);
  if (kind == 0) {
    if (id >= 0x10000000) return nullptr;
    const uint32_t which = Nibble(id, 24);
    return which == 0 ? &pm.exclusion : which == 1 ? &pm.counter_mask : nullptr;
  }
  if (kind == 1) {
    const uint32_t metric = Nibble(id, 24);
    const uint32_t level = Nibble(id, 20);
    // Real-time thresholds have no word field; the level indexes the array directly. For example
    // 0x13100000 is class 1, metric 3, level 1, which gives rt_read[1], the threshold that
    // pm_rt_request tests for level 2.
    if (metric == 3 || metric == 4) {
      if (level >= kPmLevels) return nullptr;
      return metric == 3 ? &pm.rt_read[level] : &pm.rt_write[level];
    }
    const uint32_t word = Nibble(id, 16);
    // For the controller the level picks the row and bits 16-19 the word: 0x15120000 is level 1,
    // word 2, its "down-level".
    if (metric != 5 || pm.config->dram_controller == nullptr || level >= kPmLevels || word > 3)
      return nullptr;
    // Treats the four words starting at `up_level` as an array. They must stay adjacent 32-bit
    // members in this order, or ids would silently reach another setting.
    return &(&pm.config->dram_controller->levels[level].up_level)[word];
  }
  if (kind != 2) return nullptr;
  const uint32_t d = Nibble(id, 24);
  if (d >= pm.device_count()) return nullptr;
  const PmDeviceSources* sources = pm.config->devices[d].sources;
  if (sources == nullptr) return nullptr;
  const uint32_t metric = Nibble(id, 20);
  const uint32_t index = Nibble(id, 16);
  const uint32_t group = Nibble(id, 12);
  // Floors use bits 16-19 as the entry of the table and bits 12-15 as the domain, so 0x21230000 is
  // device 1, domain 0, floor[3]. A domain for which the device has no table resolves to nothing.
  if (metric == 2) {
    if (group >= kPmDomains || sources->floors[group] == nullptr || index >= 10) return nullptr;
    return &sources->floors[group]->floor[index];
  }
  const uint32_t level = Nibble(id, 8);
  const uint32_t word = Nibble(id, 4);
  if (metric < 5 || metric > 7 || group >= kPmDomains || level >= kPmLevels || word > 3)
    return nullptr;
  // The direction (bits 16-19) picks the controller of the metric's table.
  const auto& table = metric == 5 ? sources->metrics[group] : sources->stalls[group];
  // Entry 0 has no direction, 1 is read and 2 is write. Directions above 2 share the write entry,
  // which agrees with Name, where everything but 0 and 1 is printed as "write".
  PmLevelController* controller = table[index < 3 ? index : 2];
  if (controller == nullptr) return nullptr;
  return &(&controller->levels[level].up_level)[word];
}

/// A text of the description block, or "<null>".
void Text(uint64_t offset, uint32_t size, char* out, size_t out_size) {
  // The copy stops at 23 characters, so the zeroed last byte terminates the text even when the
  // bytes in the region have no terminator.
  char text[24] = {};
  for (uint32_t i = 0; i < size && i + 1 < sizeof text; ++i)
    text[i] = State().region().Load<char>(Pm().description + offset + i);
  std::snprintf(out, out_size, "%s", text);
}

void GroupName(uint32_t group, char* out, size_t size) {
  if (group >= kGroups) {
    std::snprintf(out, size, "<null>");
    return;
  }
  Text(kGroupStride * group, desc::kNameSize, out, size);
}

void LevelName(uint32_t group, uint32_t level, char* out, size_t size) {
  if (group >= kGroups || level >= kPmLevels) {
    std::snprintf(out, size, "<null>");
    return;
  }
  Text(kGroupStride * group + desc::kLevelName + desc::kLevelStride * level, desc::kNameSize, out,
       size);
}

// Builds the name from the fields alone, without asking Resolve. An id that names no word can
// still get a name, with "<null>" in place of a group, level or metric that is out of range.
void Name(uint32_t id, std::span<char> key) {
  if (key.empty()) return;
  char device[24] = {};
  char group[24] = {};
  char level[24] = {};
  const uint32_t kind = Nibble(id, 28);
  const uint32_t dcs = Pm().dcs;
  if (kind == 0) {
    std::snprintf(key.data(), key.size(), "%s",
                  Nibble(id, 24) == 0 ? "pm-device-sampling-mask" : "pm-device-counter-mask");
  } else if (kind == 1) {
    const uint32_t metric = Nibble(id, 24);
    // Class 1 ids carry no group, so the level names are those of the DCS domain.
    LevelName(dcs, Nibble(id, 20), level, sizeof level);
    if (metric == 5) {
      // The mask keeps the index inside kWords for any field value. Resolve refuses words above 3,
      // so a wrapped name belongs to an id that has no value.
      std::snprintf(key.data(), key.size(), "pm-dcs-%s-%s-%s", kMetrics[5], level,
                    kWords[Nibble(id, 16) & 3]);
    } else {
      std::snprintf(key.data(), key.size(), "pm-dcs-%s-%s",
                    metric < 8 && kMetrics[metric] ? kMetrics[metric] : "<null>", level);
    }
  } else {
    const uint32_t d = Nibble(id, 24);
    Text(desc::kDevices + desc::kDeviceStride * d, desc::kNameSize, device, sizeof device);
    const uint32_t metric = Nibble(id, 20);
    GroupName(Nibble(id, 12), group, sizeof group);
    if (metric == 2) {
      std::snprintf(key.data(), key.size(), "pm-%s-%s-p%u-%s", device, kMetrics[metric],
                    Nibble(id, 16), group);
    } else {
      LevelName(Nibble(id, 12), Nibble(id, 8), level, sizeof level);
      const char* name = metric < 8 && kMetrics[metric] ? kMetrics[metric] : "<null>";
      const char* word = kWords[Nibble(id, 4) & 3];
      const uint32_t direction = Nibble(id, 16);
      if (direction == 0) {
        std::snprintf(key.data(), key.size(), "pm-%s-%s-%s-%s-%s", device, name, group, level,
                      word);
      } else {
        std::snprintf(key.data(), key.size(), "pm-%s-%s-%s-%s-%s-%s", device,
                      direction == 1 ? "read" : "write", name, group, level, word);
      }
    }
  }
  // Runs over the whole buffer, including what lies after the terminator. The cast to unsigned
  // char is needed because tolower is undefined for negative values other than EOF.
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// An unresolved id is reported through the value itself, so a word that happens to hold
// kNoParameter can't be told from a missing one.
uint32_t Get(uint32_t id) {
  const uint32_t* word = Resolve(id);
  return word != nullptr ? *word : kNoParameter;
}

uint32_t Set(uint32_t id, uint32_t value) {
  PerfManager& pm = Pm();
  uint32_t* word = Resolve(id);
  if (word == nullptr) return kNoParameter;
  // Held until return, so that the write and the arbitration that may follow do not interleave
  // with handlers on the same workloop.
  const kernel::GateGuard gate(pm.work);
  // The exclusion mask is the one parameter whose change is applied at once; other words are only
  // stored, and take effect when they are next read.
  if (id == 0) {
    const uint32_t count = pm.device_count();
    // Drops bits that stand for no device: with 5 devices 0xFF becomes 0x1F. A shift by 32 would
    // be undefined, hence the separate case.
    const uint32_t masked = count >= 32 ? value : value & ((1u << count) - 1);
    const uint32_t changed = masked ^ pm.exclusion;
    pm.exclusion = masked;
    uint32_t domains = 0;
    for (uint32_t d = 0; d < count; ++d) {
      // Sampling is switched only for devices whose bit flipped and that have power. A set bit
      // means excluded, so sampling goes on when the bit is clear.
      if ((changed & (1u << d)) == 0 || pm.devices[d].power == 0) continue;
      if (pm.pm_sampling_set(d, (masked & (1u << d)) == 0) && pm.dcs < pm.domain_count())
        domains |= 1u << pm.dcs;
    }
    // Domains 0 to 3 are arbitrated in any case; the bit collected in the loop matters only when
    // the DCS index is 4 or more.
    pm.ArbitrateGated(domains | 0xF);
    return value;
  }
  *word = value;
  return value;
}

// The functions hold no state and reach the manager through Pm(), so the table can be constant.
constexpr PmpParamProvider kProvider{.name = Name, .get = Get, .set = Set};

}  // namespace

bool PmRegisterParameters(const PmConfig& config) {
  return ParamProviders().Register(
      {.name = "PM", .provider_class = 0, .ids = config.parameters, .operations = &kProvider});
}

}  // namespace k4417pmp
