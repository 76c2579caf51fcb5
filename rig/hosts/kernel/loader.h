// The host's loader of a kernel image: it fills in the patch area and starts the core.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "base/fourcc.h"
#include "kernel/wire/image_header.h"
#include "kernel/wire/patchbay.h"
#include "rig/cores/core.h"

namespace rig {

class KernelLoader {
 public:
  using Tag = const char (&)[5];

  explicit KernelLoader(Core& core) : core_(core) {}

  // These hold for every later cold boot. The run fails then if the image lacks the tag.

  /// The value is cut or zero-extended to the entry's length.
  void Patch(Tag tag, uint64_t value) { PatchBytes(tag, base::BytesOf(value)); }
  void PatchBytes(Tag tag, std::span<const std::byte> value);
  /// Places the data segment apart from the text. Only an image with a header allows that, and the
  /// core's `Symbol` and `Section` go on naming the load copy.
  void PlaceData(uint64_t address) { data_address_ = address; }
  /// Fills what the image spans but the loader leaves unwritten (the zero-fill, the stacks, data
  /// that the image copies for itself) with `value`, as memory is found at power-on.
  void PoisonUnloaded(std::byte value) { poison_ = value; }
  /// What the image receives at its first instruction.
  void SetArgument(uint64_t argument) { argument_ = argument; }

  /// Loads the image afresh and prepares it, but does not start it.
  void Load();
  /// Starts the core with its memory as it stands: a cold boot after `Load`, otherwise a resume.
  void Start() { core_.Start(argument_); }

  /// The identification header, if the loaded image has one.
  std::optional<mrl_image_header> header() const;
  /// The value of an entry, in place.
  std::span<std::byte> Entry(Tag tag) const { return Entry(base::FourCc(tag)); }

 private:
  std::span<std::byte> Entry(uint32_t code) const;
  std::span<std::byte> Patchbay() const;
  void MoveData();
  void Poison(std::byte value);
  /// From the start of the first segment to the end of the last.
  uint64_t ImageSize() const;

  Core& core_;
  std::map<uint32_t, std::vector<std::byte>> patches_;
  uint64_t data_address_ = 0;
  std::optional<std::byte> poison_;
  uint64_t argument_ = 0;
};

}  // namespace rig
