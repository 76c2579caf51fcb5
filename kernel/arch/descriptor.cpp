/*
 * Converts mapping flags into the attribute bits of a translation descriptor and back.
 * _mrl_mmu_attributes finds the permissions in kPermissions and the memory type in kMemoryTypes;
 * FlagsOf decodes the permission bits one by one and uses the attribute index to look up the type.
 * The position of a type in kMemoryTypes is the index stored in the descriptor, so its order must
 * match the register's. Four software bits pass through both ways, even when nothing is mapped.
 */
#include "kernel/arch/descriptor.h"

#include <algorithm>
#include <iterator>

namespace kernel::arch {
namespace {

using namespace descriptor;

// Flag bits 28 to 31 travel in descriptor bits 59 to 62, so flag bit 28 becomes bit 59.
constexpr base::Field kSoftwareFlags{.shift = 28, .width = 4};
constexpr uint64_t kShareNone = 0, kShareOuter = 2, kShareInner = 3;
constexpr Descriptor kNeverExecutes = kKernelNeverExecutes.mask() | kUserNeverExecutes.mask();
constexpr Descriptor kReadOnlyForAll = kReadOnly.mask() | kUserAccess.mask();

struct Permission {
  MapFlags flags;
  Descriptor bits;
};
// The requested permissions must equal a row exactly. A combination without a row is refused, such
// as kernel read, write and execute together.
constexpr Permission kPermissions[] = {
    {map::kKernelRead, kReadOnly.mask() | kNeverExecutes},
    {map::kKernelRead | map::kKernelWrite, kNeverExecutes},
    {map::kKernelRead | map::kKernelExecute, kReadOnly.mask() | kUserNeverExecutes.mask()},
    {map::kReadOnly, kReadOnlyForAll | kNeverExecutes},
    // Writable in guarded mode only, which gives this combination of bits a meaning of its own.
    {map::kReadOnly | map::kKernelWrite, kReadOnlyForAll | kKernelNeverExecutes.mask()},
    {map::kReadWrite, kUserAccess.mask() | kNeverExecutes},
    {map::kReadExecute, kReadOnlyForAll},
};

/// By their index in MAIR_EL1.
constexpr MapFlags kMemoryTypes[] = {
    map::kWriteBack,     map::kDeviceMemory,          map::kInnerUncached,
    map::kOuterUncached, map::kDeviceMemoryAlternate, map::kTransient,
};

constexpr bool IsDevice(MapFlags flags) {
  return (flags & (map::kDeviceMemory | map::kDeviceMemoryAlternate)) != 0;
}

uint64_t ShareabilityOf(MapFlags flags) {
  if (IsDevice(flags)) return kShareNone;
  switch (flags & map::kShareability) {
    case map::kNonShareable:
      return kShareNone;
    case map::kOuterShareable:
      return kShareOuter;
    case map::kInnerShareable:
      return kShareInner;
    default:
      // With no shareability flag, kernel code becomes non-shareable and other normal memory outer
      // shareable.
      return (flags & map::kKernelExecute) != 0 ? kShareNone : kShareOuter;
  }
}

MapFlags PermissionsOf(Descriptor entry) {
  const bool writable = !kReadOnly.in(entry);
  MapFlags flags = map::kKernelRead;
  if (writable) flags |= map::kKernelWrite;
  if (!kKernelNeverExecutes.in(entry)) flags |= map::kKernelExecute;
  // One read-only bit governs both levels, so the user can write only where the kernel can.
  if (kUserAccess.in(entry)) flags |= map::kUserRead | (writable ? map::kUserWrite : 0);
  if (!kUserNeverExecutes.in(entry)) flags |= map::kUserExecute;
  return flags;
}

MapFlags ShareabilityFlagsOf(Descriptor entry) {
  switch (kShareability.in(entry)) {
    case kShareOuter:
      return map::kOuterShareable;
    case kShareInner:
      return map::kInnerShareable;
    default:
      return map::kNonShareable;
  }
}

}  // namespace

MapFlags FlagsOf(Descriptor entry) {
  const auto software = static_cast<MapFlags>(kSoftwareFlags.of(kSoftware.in(entry)));
  if (!kValid.in(entry)) return software;
  const uint64_t index = kAttributeIndex.in(entry);
  // The index field can hold 0 to 7 but the table has six entries; 6 and 7 yield no type.
  const MapFlags type = index < std::size(kMemoryTypes) ? kMemoryTypes[index] : 0;
  return software | type | PermissionsOf(entry) | (IsDevice(type) ? 0 : ShareabilityFlagsOf(entry));
}

}  // namespace kernel::arch

std::optional<kernel::arch::Descriptor> _mrl_mmu_attributes(kernel::MapFlags flags) {
  using namespace kernel;
  using namespace kernel::arch;

  const MapFlags permissions = flags & map::kPermissions;
  const MapFlags type = flags & map::kMemoryType;
  const Descriptor software = kSoftware.of(kSoftwareFlags.in(flags));
  const auto* permission = std::ranges::find(kPermissions, permissions, &Permission::flags);
  // Tested before the "no mapping" case, so an unsupported combination is refused even when no
  // memory type is given.
  if (permissions != 0 && permission == std::end(kPermissions)) return std::nullopt;
  // Without permissions or a type the valid bit stays clear, and the software bits alone are
  // returned.
  if (permissions == 0 || type == 0) return software;

  const auto* known_type = std::ranges::find(kMemoryTypes, type);
  if (known_type == std::end(kMemoryTypes)) return std::nullopt;
  // The accessed bit is set in advance, because otherwise the first access could fault. The
  // address and the table-or-page bit are left to the caller. Inner uncached is entry 2, which
  // puts 2 << 2 = 8 into the index field.
  return kValid.mask() | kAccessed.mask() | permission->bits | software |
         kAttributeIndex.of(known_type - kMemoryTypes) | kShareability.of(ShareabilityOf(flags));
}
