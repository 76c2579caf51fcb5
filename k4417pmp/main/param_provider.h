// Named parameters: each provider answers for its own 32-bit ids, and the registry lists the
// providers in the order in which they registered. The parameter table in the shared region is
// built from the registry at the host's set-up; the host then sets a parameter by its index there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace k4417pmp {

/// What a parameter's get or set answers when there is no such value.
inline constexpr uint32_t kNoParameter = 0xFFFFFFFF;

/// The three operations of a provider.
struct PmpParamProvider {
  /// Writes the id's key, NUL-terminated and cut to the buffer.
  void (*name)(uint32_t id, std::span<char> key);
  /// `kNoParameter` when the id has no value now.
  uint32_t (*get)(uint32_t id);
  /// The value now in force, or `kNoParameter`.
  uint32_t (*set)(uint32_t id, uint32_t value);
};

/// One entry of the registry.
struct ParamProviderRecord {
  const char* name;  ///< "PMON", "EHUB" or "PM".
  uint32_t provider_class;
  std::span<const uint32_t> ids;
  const PmpParamProvider* operations;
};

/// The four slots, filled in order of registration.
class ParamProviderRegistry {
 public:
  static constexpr size_t kSlots = 4;

  /// False, and nothing registered, when all four slots are taken.
  [[nodiscard]] bool Register(const ParamProviderRecord& record);
  /// The records in registry order, up to the first empty slot.
  std::span<const ParamProviderRecord> records() const { return {slots_.data(), count_}; }
  void Reset() { count_ = 0; }

 private:
  std::array<ParamProviderRecord, kSlots> slots_{};
  size_t count_ = 0;
};

/// The image's registry.
ParamProviderRegistry& ParamProviders();

}  // namespace k4417pmp
