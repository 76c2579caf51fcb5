/*
 * Maps an ELF image read-only and answers questions about its segments, sections and symbols. The
 * constructor copies out the header, the section table and the loadable segments; contents and
 * names remain views into the mapping, so they must not outlive the object. Reads of the mapping
 * go through Contents, which fails the run if a range leaves the file. Symbolize instead runs
 * llvm-symbolizer on the file's path.
 */
#include "rig/cores/elf_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "base/scope_exit.h"
#include "base/wire.h"
#include "rig/board/failure.h"

namespace rig {
namespace {

std::span<const std::byte> MapFile(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) Fail("cannot open the image %s: %s", path.c_str(), std::strerror(errno));
  // The mapping outlives the descriptor, so this may close on every way out.
  const base::ScopeExit close_file([file] { close(file); });
  const size_t size = lseek(file, 0, SEEK_END);
  const void* const start = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
  // An empty file ends here too, since mmap refuses a length of zero.
  if (start == MAP_FAILED) Fail("the image %s is truncated", path.c_str());
  return {static_cast<const std::byte*>(start), size};
}

void Unmap(std::span<const std::byte> bytes) {
  munmap(const_cast<std::byte*>(bytes.data()), bytes.size());
}

// Inside single quotes the shell treats only the quote itself specially, so that one closes the
// string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string QuotedForShell(std::string_view word) {
  std::string quoted = "'";
  for (const char letter : word) quoted += letter == '\'' ? "'\\''" : std::string(1, letter);
  return quoted + "'";
}

std::vector<std::string> OutputLines(const std::string& command) {
  std::vector<std::string> lines(1);
  if (FILE* const output = popen(command.c_str(), "r")) {
    for (int letter; (letter = std::fgetc(output)) != EOF;) {
      if (letter == '\n') {
        lines.emplace_back();
      } else {
        lines.back() += static_cast<char>(letter);
      }
    }
    pclose(output);
  }
  // Each newline opens another line, so the last entry is either empty or an unfinished line, and
  // is dropped. If the command could not be started, this leaves an empty list.
  lines.pop_back();
  return lines;
}

}  // namespace

// A constructor that throws never gets its destructor run, so the guard unmaps the file if Parse
// fails. path_ must stay declared before bytes_, which is initialized from it.
ElfFile::ElfFile(std::string path) : path_(std::move(path)), bytes_(MapFile(path_)) {
  base::ScopeExit unmap([this] { Unmap(bytes_); });
  Parse();
  unmap.Dismiss();
}

ElfFile::~ElfFile() { Unmap(bytes_); }

void ElfFile::Parse() {
  header_ = Table<Elf64_Ehdr>(0, 1).front();
  if (std::memcmp(header_.e_ident, ELFMAG, SELFMAG) != 0 ||
      header_.e_ident[EI_CLASS] != ELFCLASS64) {
    Fail("the image %s is no 64-bit ELF file", path_.c_str());
  }
  sections_ = Table<Elf64_Shdr>(header_.e_shoff, header_.e_shnum);
  for (const Elf64_Phdr& segment : Table<Elf64_Phdr>(header_.e_phoff, header_.e_phnum)) {
    if (segment.p_type != PT_LOAD || segment.p_memsz == 0) continue;
    // Called just for its bounds check, so that a truncated segment is found now and not when the
    // image is loaded.
    Contents(segment.p_offset, segment.p_filesz);
    // Kept in the file's order without sorting. base() takes the first one as the lowest, which
    // holds because ELF lists loadable segments by ascending address.
    segments_.push_back(segment);
  }
  if (segments_.empty()) Fail("the image %s has nothing to load", path_.c_str());
}

std::span<const std::byte> ElfFile::Contents(uint64_t offset, uint64_t size) const {
  const auto contents = base::Slice(bytes_, offset, size);
  if (!contents) Fail("the image %s is truncated", path_.c_str());
  return *contents;
}

template <typename Entry>
std::vector<Entry> ElfFile::Table(uint64_t offset, uint64_t count) const {
  const std::span<const std::byte> contents = Contents(offset, count * sizeof(Entry));
  std::vector<Entry> entries(count);
  // Copied because an offset in the file need not be aligned for Entry. An empty table skips the
  // call, as its pointers may be null.
  if (count != 0) std::memcpy(entries.data(), contents.data(), contents.size());
  return entries;
}

// The offset counts from the start of the given string table, and the name runs to the next null
// byte. An index or offset out of range throws std::out_of_range.
std::string_view ElfFile::Text(uint32_t table_section, uint32_t offset) const {
  const Elf64_Shdr& table = sections_.at(table_section);
  const std::string_view texts(
      reinterpret_cast<const char*>(Contents(table.sh_offset, table.sh_size).data()),
      table.sh_size);
  const std::string_view rest = texts.substr(offset);
  return rest.substr(0, rest.find('\0'));
}

std::optional<Extent> ElfFile::Section(std::string_view name) const {
  for (const Elf64_Shdr& section : sections_) {
    if (Text(header_.e_shstrndx, section.sh_name) == name) {
      return Extent{section.sh_addr, section.sh_size};
    }
  }
  return std::nullopt;
}

std::optional<Extent> ElfFile::Symbol(std::string_view name) const {
  std::optional<Extent> found;
  ForEachSymbol([&](std::string_view candidate, const Elf64_Sym& symbol) {
    // The visit cannot be cut short, so this keeps the first match and ignores later symbols of
    // the same name, such as local ones from other sources.
    if (!found && candidate == name) found = Extent{symbol.st_value, symbol.st_size};
  });
  return found;
}

void ElfFile::ForEachSymbol(
    base::FunctionRef<void(std::string_view, const Elf64_Sym&)> visit) const {
  for (const Elf64_Shdr& section : sections_) {
    if (section.sh_type != SHT_SYMTAB) continue;
    const uint64_t count = section.sh_size / sizeof(Elf64_Sym);
    for (const Elf64_Sym& symbol : Table<Elf64_Sym>(section.sh_offset, count)) {
      // Undefined symbols are skipped, as they have no address in this image. The section's link
      // gives the string table that holds its names.
      if (symbol.st_shndx != SHN_UNDEF) visit(Text(section.sh_link, symbol.st_name), symbol);
    }
  }
}

std::vector<std::string> ElfFile::Symbolize(std::span<const uint64_t> addresses) const {
  if (addresses.empty()) return {};
  std::string command = "llvm-symbolizer-19 --pretty-print --basenames --output-style=GNU --obj=" +
                        QuotedForShell(path_);
  for (const uint64_t address : addresses) command += Format(" 0x%lx", address);

  std::vector<std::string> places;
  for (const std::string& line : OutputLines(command + " </dev/null 2>/dev/null")) {
    // An address inside inlined code yields several lines. The further ones are joined to the
    // entry before them, so that entries keep matching addresses by index.
    if (line.starts_with(" (inlined by)") && !places.empty()) {
      places.back() += "\n       " + line;
    } else {
      places.push_back(line);
    }
  }
  // Callers index the result by address, so its length must match. If the tool is absent or prints
  // too little, the remaining places read "?".
  places.resize(addresses.size(), "?");
  return places;
}

}  // namespace rig
