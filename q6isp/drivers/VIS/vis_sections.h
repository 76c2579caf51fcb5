// The host-metadata sections that video stabilisation writes: its debug section (directory word at
// byte 0x54), its warp section (0x64), and the stabiliser's mode in the section at 0x14. A section
// counts only when its offset is set and all of it lies inside the buffer's first plane, so no
// directory word of the host makes the driver write outside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "q6isp/IspEngine/CISPBESProcDrv.h"
#include "q6isp/drivers/VIS/gvs_records.h"

namespace vis {

inline uint32_t ValidWidth(const sGdcMetaInfo& meta) { return meta.validWidth; }
inline uint32_t ValidHeight(const sGdcMetaInfo& meta) { return meta.validHeight; }

class Sections {
 public:
  /// `plane`: the host metadata's first plane; empty without host metadata.
  explicit Sections(std::span<std::byte> plane) : plane_(plane) {}

  /// The debug section's word 4 and flags, the warp section's words 4 and 0.
  void Stamp(bool enabled, bool dump);
  /// The stabiliser's mode, when its section is there.
  std::optional<uint32_t> StabiliserMode() const;
  void CopyOptions(const _sGVSOptionIn& options);
  void CopyInputs(const _sGVSFrameDesc& frame, const _sGVSPicInData& picture);
  void CopyResults(const _sGVSPicInData& picture, const _sGVSStorageCore& core,
                   const GVSWarp* warps);
  void CopyWarps(uint32_t warpsPerFrame, const GVSWarp* warps);
  void Dump(std::span<const std::byte> block0, std::span<const std::byte> block1);

 private:
  std::byte* Section(size_t offsetWord, size_t size) const;
  void Put(size_t offsetInDebug, const void* bytes, size_t size);

  std::span<std::byte> plane_;
};

}  // namespace vis
