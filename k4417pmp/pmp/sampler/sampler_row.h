// One sampler row: the host's report layouts, resolved once at its start into a list of sources
// ordered by kind and fields that name value slots, so that a step is a straight pass over arrays.
//
// A field descriptor is two words. Word 0: source kind in bits 0-2, source index above. Word 1:
// operation, shift, source width, output width, difference mode and rate scale (see `field`).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/bits.h"
#include "hal/registers.h"
#include "k4417pmp/wire/shared_region.h"
#include "kernel/core/timer_call.h"
#include "kernel/core/workloop.h"

class mrl_spmi_controller;

namespace k4417pmp {

namespace field {
inline constexpr base::Field kKind{.shift = 0, .width = 3};
inline constexpr base::Field kIndex{.shift = 3, .width = 29};
/// Of a PMU register: its address in the low 16 bits; the bits above it only travel into the log.
inline constexpr base::Field kPmuField{.shift = 3, .width = 24};
inline constexpr base::Field kOperation{.shift = 0, .width = 3};
inline constexpr base::Field kShift{.shift = 3, .width = 6};
inline constexpr base::Field kSourceWidth{.shift = 9, .width = 7};
inline constexpr base::Field kOutputWidth{.shift = 16, .width = 7};
inline constexpr base::Field kDifference{.shift = 23, .width = 2};
inline constexpr base::Bit kDecimal{25};
inline constexpr base::Field kExponent{.shift = 26, .width = 6};
/// A word 0 below this ends a report.
inline constexpr uint32_t kFirstValid = 8;
}  // namespace field

enum class SourceKind : uint8_t {
  kRegister32 = 0,
  kRegister64 = 1,
  kRegisterPair = 2,
  kPmu = 3,
  kTime = 4
};

struct sampler_field {
  uint32_t source;  ///< Word 0; the row's copy holds the value slot in place of the index.
  uint32_t format;  ///< Word 1.
};
static_assert(sizeof(sampler_field) == 8);

/// What a step reads from, and where its records go.
struct SamplerContext {
  hal::Window window;
  uint64_t window_size;
  mrl_spmi_controller* spmi;  ///< Null: PMU sources read 0.
  uint8_t slave;
};

/// Where a record goes; the sampler's trace or FIFO.
using SamplerEmit = void (*)(uint32_t code, const std::array<uint32_t, 4>& record);

class sampler_row {
 public:
  static constexpr uint32_t kReports = wire::region::sampler::kReports;
  static constexpr uint32_t kFields = wire::region::sampler::kFieldsPerReport;

  /// Builds the row from the host's blocks and the row's layout mask. False, with everything
  /// freed, when a kind has more than 255 sources or memory is short.
  [[nodiscard]] bool Build(std::span<const std::byte, wire::region::sampler::kSize> area,
                           uint64_t layouts);
  void Free();

  /// One step at `now`; `now` 0 after a start or a resume makes it a baseline. Answers the ticks
  /// that the register reads took.
  uint32_t Step(const SamplerContext& context, SamplerEmit emit);
  void DropBaseline() { previous_time_ = 0; }

  uint32_t period = 0;  ///< µs
  mrl_event_source source{};
  _mrl_timer_call timer{};

 private:
  enum Count : uint32_t { k32, k64, kPmuSources, kTimes, kCounts };
  /// Sources by `SourceKind`.
  using PerKind = std::array<uint32_t, 5>;

  bool CopyFields(std::span<const std::byte, wire::region::sampler::kSize> area, uint64_t layouts,
                  PerKind& per_kind);
  static bool WithinLimits(const PerKind& per_kind);
  bool AllocateSlots(const PerKind& per_kind);
  static uint32_t SourceEntry(const sampler_field& field);
  void AssignSlots();

  void ReadRegisters(const SamplerContext& context);
  void ReadPmu(const SamplerContext& context);
  void Compute(uint32_t report, uint32_t dt, std::array<uint64_t, 2>& record) const;
  uint64_t ValueOf(const sampler_field& field, uint32_t dt) const;

  std::array<uint8_t, kReports> field_counts_{};
  std::array<uint8_t, kCounts> counts_{};
  std::array<sampler_field*, kReports> fields_{};
  std::array<std::array<uint64_t, 2>, kReports> previous_records_{};
  uint32_t* sources_ = nullptr;
  uint32_t* current32_ = nullptr;
  uint32_t* previous32_ = nullptr;
  uint64_t* current64_ = nullptr;
  uint64_t* previous64_ = nullptr;
  uint64_t previous_time_ = 0;  ///< Ticks; 0: no baseline.
};

}  // namespace k4417pmp
