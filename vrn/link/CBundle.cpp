// Laying out and filling a bundle.
#include "vrn/link/CBundle.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "base/wire.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/host_memory.h"

namespace {

using vrn::wire::BundleDirectory;
using vrn::wire::BundleFile;
using vrn::wire::BundleHeader;
using vrn::wire::BundleName;

constexpr uint64_t kSizeUnit = 64;

BundleName NameOf(std::string_view text) {
  BundleName name{};
  name.length = static_cast<uint32_t>(std::min(text.size(), sizeof(name.text)));
  std::copy_n(text.begin(), name.length, name.text);
  return name;
}

vrn::Name ObjectNameOf(std::string_view text) {
  vrn::Name name{};
  std::copy_n(text.begin(), std::min(text.size(), vrn::kNameSize - 1), name.text);
  return name;
}

/// Marks every entry of the table at `offset` as free.
template <typename Entry>
std::span<Entry> EmptyTable(std::span<std::byte> bytes, uint64_t offset, uint32_t capacity) {
  const std::span table(reinterpret_cast<Entry*>(bytes.data() + offset), capacity);
  std::ranges::fill(table, Entry{.index = CBundle::kNone});
  return table;
}

}  // namespace

CBundle::CBundle(uint32_t directory_capacity, uint32_t file_capacity, uint32_t data_size,
                 std::string_view name)
    : CObject(ObjectNameOf(name), nullptr) {
  const uint64_t file_table = sizeof(BundleHeader) + directory_capacity * sizeof(BundleDirectory);
  const uint64_t data = file_table + file_capacity * sizeof(BundleFile);
  const uint64_t size = base::AlignUp(data + data_size, kSizeUnit);
  if (size > UINT32_MAX) return;
  address_ = CSharedMemory::instance->Malloc(size, vrn::wire::kBundleTag);
  const auto bytes = vrn::ResolveHostMemory(address_, size);
  if (!bytes) return;

  bytes_ = *bytes;
  Header() = {.name = NameOf(name),
              .total_size = static_cast<uint32_t>(size),
              .directory_table_offset = sizeof(BundleHeader),
              .file_table_offset = static_cast<uint32_t>(file_table)};
  directories_ = EmptyTable<BundleDirectory>(bytes_, sizeof(BundleHeader), directory_capacity);
  files_ = EmptyTable<BundleFile>(bytes_, file_table, file_capacity);
  data_end_ = static_cast<uint32_t>(data);
  data_limit_ = static_cast<uint32_t>(data + data_size);
}

CBundle::~CBundle() { CSharedMemory::instance->Free(address_); }

BundleHeader& CBundle::Header() const { return *base::View<BundleHeader>(bytes_); }

uint32_t CBundle::CreateDir(std::string_view name, uint32_t parent) {
  if (directory_count_ == directories_.size()) return kNone;
  const uint32_t index = directory_count_++;
  directories_[index] = {.name = NameOf(name), .parent = parent, .index = index};
  Header().directory_count = directory_count_;
  return index;
}

uint32_t CBundle::CreateFile(std::string_view name, uint32_t size, uint32_t directory,
                             uint32_t attribute) {
  if (file_count_ == files_.size() || !base::Fits(data_end_, size, data_limit_)) return kNone;
  const uint32_t index = file_count_++;
  files_[index] = {.name = NameOf(name),
                   .size = size,
                   .data_offset = data_end_,
                   .directory = directory,
                   .index = index,
                   .attribute = attribute};
  data_end_ += size;
  Header().file_count = file_count_;
  return index;
}

int CBundle::WriteFile(uint32_t file, std::span<const std::byte> data, uint32_t offset,
                       bool clean) {
  if (file >= file_count_) return -1;
  BundleFile& entry = files_[file];
  const uint32_t start = base::ReadOnce(entry.data_offset);
  const auto contents = base::Slice(bytes_, start, base::ReadOnce(entry.size));
  if (!contents) return -1;
  if (offset >= contents->size()) return 0;

  const size_t length = std::min(data.size(), contents->size() - offset);
  std::ranges::copy(data.first(length), contents->begin() + offset);
  entry.written = static_cast<uint32_t>(offset + length);
  if (clean) WriteBackDataCacheRange(address_ + start + offset, length);
  entry.cleaned = clean;
  return 0;
}

int CBundle::SetTag(uint32_t file, uint32_t slot, uint32_t value) {
  if (file >= file_count_ || slot >= std::size(files_[file].tags)) return -1;
  files_[file].tags[slot] = value;
  return 0;
}

int CBundle::FlushAll() {
  WriteBackDataCacheRange(address_, bytes_.size());
  return 0;
}
