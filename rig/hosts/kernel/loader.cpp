#include "rig/hosts/kernel/loader.h"

#include <algorithm>

#include "rig/board/failure.h"

namespace rig {

void KernelLoader::PatchBytes(Tag tag, std::span<const std::byte> value) {
  patches_[base::FourCc(tag)].assign(value.begin(), value.end());
}

void KernelLoader::Load() {
  core_.Load();
  if (poison_) Poison(*poison_);
  if (data_address_ != 0) MoveData();
  for (const auto& [code, value] : patches_) {
    const std::span<std::byte> entry = Entry(code);
    std::ranges::fill(entry, std::byte{0});
    std::copy_n(value.begin(), std::min(value.size(), entry.size()), entry.begin());
  }
}

std::optional<mrl_image_header> KernelLoader::header() const {
  const auto header = core_.board().bus().Load<mrl_image_header>(core_.image().load_address +
                                                                 mrl_image_header::kOffset);
  return header.magic == mrl_image_header::kMagic ? std::optional(header) : std::nullopt;
}

void KernelLoader::MoveData() {
  std::optional<mrl_image_header> header = this->header();
  if (!header) Fail("%s has no header, so its data cannot be moved", core_.image().name.c_str());

  Bus& bus = core_.board().bus();
  const uint64_t base = core_.image().load_address;
  bus.StoreBytes(data_address_,
                 bus.Bytes(base + header->data_offset, ImageSize() - header->data_offset));
  header->data_physical_address = data_address_;
  bus.Store(base + mrl_image_header::kOffset, *header);
}

uint64_t KernelLoader::ImageSize() const {
  const std::vector<Elf64_Phdr>& segments = core_.file().segments();
  return segments.back().p_vaddr + segments.back().p_memsz - segments.front().p_vaddr;
}

/// Segments are loaded by their physical addresses, from the image's load address on.
void KernelLoader::Poison(std::byte value) {
  const std::vector<Elf64_Phdr>& segments = core_.file().segments();
  const std::span<std::byte> image =
      core_.board().bus().Bytes(core_.image().load_address, ImageSize());
  std::vector<bool> loaded(image.size());
  for (const Elf64_Phdr& segment : segments) {
    const uint64_t start = segment.p_paddr - segments.front().p_paddr;
    const uint64_t end = std::min<uint64_t>(start + segment.p_filesz, image.size());
    for (uint64_t offset = start; offset < end; ++offset) loaded[offset] = true;
  }
  for (size_t offset = 0; offset < image.size(); ++offset) {
    if (!loaded[offset]) image[offset] = value;
  }
}

std::span<std::byte> KernelLoader::Patchbay() const {
  Bus& bus = core_.board().bus();
  const std::optional<mrl_image_header> header = this->header();
  if (!header) {
    const Extent section = core_.Section(kernel::wire::kPatchbaySection);
    return bus.Bytes(section.address, section.size);
  }
  const uint64_t data = header->data_physical_address != 0
                            ? header->data_physical_address
                            : core_.image().load_address + header->data_offset;
  return bus.Bytes(data + (header->patchbay_offset - header->data_offset), header->patchbay_size);
}

std::span<std::byte> KernelLoader::Entry(uint32_t code) const {
  std::span<std::byte> rest = Patchbay();
  while (const auto entry = base::Load<mrl_patch_entry>(rest)) {
    const auto value = base::Slice(rest, sizeof *entry, entry->length);
    if (entry->tag == 0 || !value) break;
    if (entry->tag == code) return *value;
    rest = rest.subspan(sizeof *entry + value->size());
  }
  const base::Be<uint32_t> letters = code;
  Fail("%s has no patch entry '%.4s'", core_.image().name.c_str(),
       reinterpret_cast<const char*>(&letters));
}

}  // namespace rig
