// The driver of one micro-processor unit of the encoder pipe: it loads the microcode for the codec
// and mode of the next pass, holds or releases the unit, and copies words to and from its
// memories. Each driver has a small interrupt manager for the unit's line.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "cendro2/wire/mcpu_units.h"
#include "hal/registers.h"
#include "vrn/core/CObject.h"

namespace cendro {

/// The operations of any micro-processor.
class CMcpu : public CObject {
 public:
  static constexpr uint64_t kNoIdentifier = 0xFFFF'FFFF;

  CMcpu(const char* name, CObject* parent, uint64_t identifier)
      : CObject(name, parent), identifier_(identifier) {}

  virtual int Start() = 0;
  virtual int Stop() = 0;
  virtual int Pause() = 0;
  virtual int Resume() = 0;
  virtual int Reset() = 0;
  /// Offsets are absolute in the register window; lengths are in bytes, whole words.
  virtual int ReadDMem(uint32_t offset, uint32_t length, void* destination) = 0;
  virtual int ReadIMem(uint32_t offset, uint32_t length, void* destination) = 0;
  virtual int WriteDMem(uint32_t offset, const void* source, uint32_t length) = 0;
  virtual int WriteIMem(uint32_t offset, const void* source, uint32_t length) = 0;

  int Info() const override;

 private:
  const uint64_t identifier_;
  const uint64_t base_address_ = 0;
};

/// The unit's interrupt line. Sub-sources 8 and 12 are served; callbacks may be attached to them.
class CCendroPipeMcpuISRManager final : public CObject {
 public:
  using Callback = int (*)(void* argument, unsigned source);

  CCendroPipeMcpuISRManager(uint32_t status_register, int line, const char* name, CObject* parent);
  ~CCendroPipeMcpuISRManager() override;

  /// False when the sub-source's list is full or the sub-source is not served.
  bool Attach(unsigned source, Callback callback, void* argument);
  uint32_t interrupts() const { return interrupts_; }
  int Info() const override;

 private:
  static constexpr size_t kCallbacksPerSource = 2;
  struct Entry {
    Callback callback;
    void* argument;
    uint32_t handled;
  };
  struct Source {
    std::array<Entry, kCallbacksPerSource> entries{};
    uint32_t count = 0;
  };

  static int RegisteredServiceRoutine(void* self);
  void ServiceRoutine();

  const hal::Window registers_;
  const uint32_t status_register_;
  const int line_;
  int handle_ = 0;
  uint32_t interrupts_ = 0;
  std::array<Source, wire::kMcpuServedSources.size()> sources_;
};

class CCendroPipeMcpu final : public CMcpu {
 public:
  CCendroPipeMcpu(const char* name, CObject* parent, wire::McpuUnit unit);
  ~CCendroPipeMcpu() override;

  /// Holds the unit with a cleared data memory and a reload pending; answers 1.
  int Init();
  /// Prepares the unit for a pass and lets it run; answers 1.
  int StartUnit(bool is_h264, bool alternate_mode, bool force_reload);
  void LoadFirmwareImageDynamic(bool is_h264, bool alternate_mode, bool force);
  void WriteMCPUCtrl(uint32_t value);

  int Start() override;
  int Stop() override;
  int Pause() override { return 1; }
  int Resume() override { return 1; }
  int Reset() override { return 1; }
  int ReadDMem(uint32_t offset, uint32_t length, void* destination) override;
  int ReadIMem(uint32_t offset, uint32_t length, void* destination) override;
  int WriteDMem(uint32_t offset, const void* source, uint32_t length) override;
  int WriteIMem(uint32_t offset, const void* source, uint32_t length) override;

  wire::McpuUnit unit() const { return unit_; }
  const wire::McpuUnitLayout& layout() const { return layout_; }
  CCendroPipeMcpuISRManager& interrupts() { return *interrupts_; }

 private:
  void Copy(uint32_t offset, uint32_t length, void* destination);
  void Copy(uint32_t offset, const void* source, uint32_t length);
  bool Aligned(uint32_t offset, uint32_t length) const;
  std::span<const std::byte> ChosenImage(bool is_h264, bool alternate_mode) const;
  void Load(bool is_h264, bool alternate_mode);

  const wire::McpuUnit unit_;
  const wire::McpuUnitLayout& layout_;
  const hal::Window registers_;
  CCendroPipeMcpuISRManager* interrupts_;
  uint32_t loaded_codec_;  ///< 1 when the H.264 image is in place.
  uint32_t loaded_alternate_ = 0;
  bool reload_needed_ = false;
};

}  // namespace cendro
