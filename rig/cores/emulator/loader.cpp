/*
 * Copies each segment to its place in RAM and has the rewriter replace instructions in the copy,
 * leaving the ELF file as it was. Which bytes are code comes from the symbol table: FindCode turns
 * the mapping symbols into a sorted map of changes, and RewriteCode walks the part of it that a
 * segment covers.
 */
#include "rig/cores/emulator/loader.h"

#include <algorithm>
#include <map>

#include "base/wire.h"
#include "rig/board/failure.h"

namespace rig::emulator {
namespace {

/// For each linked address at which that changes, whether instructions follow.
using CodeMarks = std::map<uint64_t, bool>;

/// Executable sections also hold headers and literals. The assembler marks where each kind begins.
CodeMarks FindCode(const ElfFile& file) {
  CodeMarks marks;
  for (const Elf64_Shdr& section : file.sections()) {
    // Closes the last run of code in the section, so that it does not reach into whatever follows.
    if (section.sh_flags & SHF_EXECINSTR) marks[section.sh_addr + section.sh_size] = false;
  }
  file.ForEachSymbol([&](std::string_view name, const Elf64_Sym& symbol) {
    // Debug sections have marks too, whose offsets look like addresses in an image linked at 0.
    const auto sections = file.sections();
    if (symbol.st_shndx >= sections.size()) return;
    if (!(sections[symbol.st_shndx].sh_flags & SHF_EXECINSTR)) return;
    if (name.starts_with("$x")) marks[symbol.st_value] = true;
    // Unlike the assignment for code, emplace keeps an existing entry, so where both marks share
    // an address code wins, whichever symbol comes first.
    if (name.starts_with("$d")) marks.emplace(symbol.st_value, false);
  });
  return marks;
}

void RewriteCode(const CodeMarks& marks, uint64_t linked, std::span<std::byte> segment,
                 Rewriter& rewriter) {
  const uint64_t end = linked + segment.size();
  for (auto mark = marks.lower_bound(linked); mark != marks.end() && mark->first < end;) {
    const auto [begin, is_code] = *mark++;
    // With code marked at 0x1000 and data at 0x1100, 0x100 bytes are rewritten and the rest is
    // left alone. The last run stops at the segment's end.
    const uint64_t next = mark == marks.end() ? end : std::min(mark->first, end);
    if (is_code) rewriter.Rewrite(segment.subspan(begin - linked, next - begin));
  }
}

}  // namespace

void LoadImage(const ElfFile& file, std::span<std::byte> ram, Rewriter& rewriter) {
  const char* const path = file.path().c_str();
  if (file.header().e_machine != EM_AARCH64) Fail("the image %s is not for AArch64", path);
  const CodeMarks marks = FindCode(file);
  if (std::ranges::none_of(marks, &CodeMarks::value_type::second)) {
    Fail("the image %s is stripped: the loader cannot tell its code from its data", path);
  }

  for (const Elf64_Phdr& segment : file.segments()) {
    const uint64_t offset = segment.p_paddr - file.segments().front().p_paddr;
    // The size in memory counts too, because zero-initialised data needs room though the file
    // holds no bytes for it.
    if (!base::Fits(offset, std::max(segment.p_memsz, segment.p_filesz), ram.size())) {
      Fail("the image %s reaches to %#lx, beyond its %#zx bytes of RAM", path,
           offset + segment.p_memsz, ram.size());
    }
    const std::span<std::byte> loaded = ram.subspan(offset, segment.p_filesz);
    std::ranges::copy(file.Contents(segment.p_offset, segment.p_filesz), loaded.begin());
    // The marks are keyed by linked address, hence p_vaddr here, while the copy was placed by
    // p_paddr.
    if (segment.p_flags & PF_X) RewriteCode(marks, segment.p_vaddr, loaded, rewriter);
  }
}

}  // namespace rig::emulator
