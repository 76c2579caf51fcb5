// A profiler: a row of event masks that says which of its producers' records are kept. The host
// configures the masks; a profiler may hold records back and write them at its flush.
#pragma once

#include <cstdint>
#include <span>

#include "zizov/SPU/service/spu.h"
#include "zizov/wire/profile.h"

class ProfileService;

/// The service's heap, from which profilers and then the ring take their storage.
struct ProfileHeap {
  size_t size;
  size_t remaining;
  std::byte* buffer = nullptr;
  bool fixed = false;
};

class Profiler {
 public:
  using ConfigureRecord = spu::profile::ConfigureRecord;

  Profiler(uint32_t index, std::span<uint32_t> masks);

  virtual void reset();
  virtual void flush() {}
  spu::Status configure(const ConfigureRecord& record);
  /// Writes one record for each event whose mask is set, at most `out.size()`.
  spu::Status list(std::span<ConfigureRecord> out, size_t& count);
  virtual spu::Status init(RunLoop&, ProfileHeap&) { return spu::kOk; }
  virtual spu::Status systemReady(RunLoop&, ProfileHeap&) { return spu::kOk; }
  virtual spu::Status command(spu::Bytes, spu::Reply&) { return spu::kUnsupported; }

  uint32_t index() const { return index_; }
  bool enabled() const { return enabled_; }
  size_t eventCount() const { return masks_.size(); }
  /// Whether a producer's record of this event and mask bit is kept.
  bool Wants(uint32_t event, uint32_t bit) const {
    return enabled_ && event < masks_.size() && bit < 32 && (masks_[event] >> bit & 1) != 0;
  }
  uint32_t mask(uint32_t event) const { return event < masks_.size() ? masks_[event] : 0; }

 protected:
  ~Profiler() = default;
  /// Run by `configure` before it changes a mask.
  virtual spu::Status apply(const ConfigureRecord&) { return spu::kOk; }
  virtual void describe(ConfigureRecord&) {}
  std::span<const uint32_t> masks() const { return masks_; }

 private:
  void UpdateEnabled();

  bool enabled_ = false;
  const uint32_t index_;
  const std::span<uint32_t> masks_;
};

/// A profiler with `kEvents` events of its own.
template <uint32_t kEvents>
class ProfilerOf : public Profiler {
 public:
  explicit ProfilerOf(uint32_t index) : Profiler(index, masks_) {}

 private:
  uint32_t masks_[kEvents] = {};
};
