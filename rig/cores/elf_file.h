// An image file of either port: its segments, sections and symbols.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <elf.h>

#include "base/function_ref.h"

namespace rig {

struct Extent {
  uint64_t address;
  uint64_t size;
};

class ElfFile {
 public:
  /// Fails the run if the file is missing, cut short or no 64-bit ELF.
  explicit ElfFile(std::string path);
  ElfFile(const ElfFile&) = delete;
  ElfFile& operator=(const ElfFile&) = delete;
  ~ElfFile();

  const std::string& path() const { return path_; }
  const Elf64_Ehdr& header() const { return header_; }

  /// The segments to load, in address order.
  const std::vector<Elf64_Phdr>& segments() const { return segments_; }
  const std::vector<Elf64_Shdr>& sections() const { return sections_; }
  /// The lowest linked address.
  uint64_t base() const { return segments_.front().p_vaddr; }
  std::span<const std::byte> Contents(uint64_t offset, uint64_t size) const;

  /// At their linked addresses. A symbol goes by its name in the file: make it extern "C".
  std::optional<Extent> Section(std::string_view name) const;
  std::optional<Extent> Symbol(std::string_view name) const;

  void ForEachSymbol(base::FunctionRef<void(std::string_view name, const Elf64_Sym&)> visit) const;

  /// "function at file:line" for each linked address, then the functions it was inlined into.
  std::vector<std::string> Symbolize(std::span<const uint64_t> addresses) const;

 private:
  template <typename Entry>
  std::vector<Entry> Table(uint64_t offset, uint64_t count) const;
  std::string_view Text(uint32_t table_section, uint32_t offset) const;
  void Parse();

  std::string path_;
  std::span<const std::byte> bytes_;
  Elf64_Ehdr header_;
  std::vector<Elf64_Phdr> segments_;
  std::vector<Elf64_Shdr> sections_;
};

}  // namespace rig
