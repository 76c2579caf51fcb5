// A bundle as the host reads it: its tables, its files' data and nothing written past either.
#include "vrn/wire/bundle.h"

#include <cstring>

#include "vrn/link/tests/loopback_rig.h"

namespace loopback {
namespace {

namespace wire = vrn::wire;
using testing::Each;

// The mark of a free table entry also stands here for a file that could not be created and for a
// missing directory.
constexpr uint32_t kNone = wire::kBundleFreeEntry;
constexpr std::byte kUntouched{0xA5};

// The stored length is capped at the size of the text, so a longer one cannot read past the field.
std::string NameOf(const wire::BundleName& name) {
  return {name.text, std::min<size_t>(name.length, sizeof(name.text))};
}

// The room that a bundle is asked to have, the sizes of three files created in turn, and the index
// that each should get.
struct Case {
  uint32_t directories, files, data_size;
  std::array<uint32_t, 3> sizes;
  std::array<uint32_t, 3> created;  ///< The index of each file, or kNone.
};

class Bundles : public OnEachPort {
 protected:
  Bundles() {
    target->Boot();
    // Every block that the host grants from now on starts out as kUntouched.
    host.settings().edit_shared_memory_answer = [this](rig::Slot& answer) {
      if (answer.address)
        std::ranges::fill(memory.Bytes(answer.address, answer.length), kUntouched);
    };
  }

  /// Checks the bundle of `made` against the layout that `c` asks for.
  void ExpectLayout(const Case& c, const Bundle& made) {
    // The tables and the data follow one another, and the whole is rounded up to 64 bytes. With 2
    // directories, 3 files and 1000 bytes of data, the file table is at 220, the data at 616, and
    // the 1616 bytes become 1664.
    const uint32_t file_table = 124 + 48 * c.directories;
    const uint32_t data = file_table + 132 * c.files;
    const uint32_t total = (data + c.data_size + 63) / 64 * 64;
    const auto header = memory.Read<wire::BundleHeader>(made.address);
    const auto created = std::ranges::count_if(c.created, [](uint32_t i) { return i != kNone; });
    EXPECT_EQ(NameOf(header.name), "loopback dump");
    // The header counts what was created, not what there is room for: a bundle with room for two
    // directories still says 1.
    EXPECT_EQ(std::tuple(header.total_size, header.directory_count, header.file_count,
                         header.directory_table_offset, header.file_table_offset),
              std::tuple(total, c.directories != 0, created, 124u, file_table));
    EXPECT_EQ(header.reserved0, 0u);
    EXPECT_THAT(header.reserved1, Each(std::byte{}));

    EXPECT_EQ(made.directory, c.directories ? 0 : kNone);
    for (uint32_t d = 0; d < c.directories; ++d) {
      const auto directory = memory.Read<wire::BundleDirectory>(made.address + 124 + 48 * d);
      // Only the first directory is created; a second entry must be left free, with no name.
      const auto expected = d == 0 ? std::tuple("regs", 0u, 0u) : std::tuple("", 0u, kNone);
      EXPECT_EQ(std::tuple(NameOf(directory.name), directory.parent, directory.index), expected);
    }

    const auto entry = [&](uint32_t index) {
      return memory.Read<wire::BundleFile>(made.address + file_table + 132 * index);
    };
    // Files are packed without alignment: sizes 100, 200 and 700 put them at 616, 716 and 916 in
    // the first case. A refused file does not move the offset.
    uint32_t offset = data;
    for (uint32_t number = 0; number < c.sizes.size(); ++number) {
      const uint32_t index = c.created[number];
      if (index == kNone) continue;
      const wire::BundleFile file = entry(index);
      const uint32_t size = c.sizes[number];
      // Names are cut at 32 characters. Only file 1 is marked as cleaned, and only if it has any
      // bytes.
      EXPECT_EQ(std::tuple(file.name.length, file.size, file.written, file.data_offset,
                           file.directory, file.index, file.attribute, file.cleaned),
                std::tuple(std::min<size_t>(32, std::strlen(kBundleFileNames[number])), size, size,
                           offset, made.directory, index, 7u, number == 1 && size != 0))
          << number;
      EXPECT_EQ(std::vector(file.tags, file.tags + 16),
                std::vector<uint32_t>(
                    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xABCD0000 + number}));
      const auto bytes = memory.Bytes(made.address + offset, size);
      for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], Pattern(number, i)) << i;
      offset += size;
    }
    // Created files fill the table from the front, so every entry from that count on must be free.
    for (uint32_t index = created; index < c.files; ++index) EXPECT_EQ(entry(index).index, kNone);
    // The fill from the fixture must survive from the end of the last file to the rounded end. In
    // the second case 300 bytes are used, and the 748 after them are checked.
    EXPECT_THAT(memory.Bytes(made.address + offset, total - offset), Each(kUntouched));
  }
};
LOOPBACK_ON_EACH_PORT(Bundles);

// A file that does not fit uses up neither an entry nor space. In the last case 51 bytes are
// refused for a limit of 50, the next file gets index 0, and an empty file still fits once the
// data is full.
TEST_P(Bundles, FilesTakeTheirSpaceInOrderAndNoMore) {
  const Case cases[] = {
      {2, 3, 1000, {100, 200, 700}, {0, 1, 2}},
      {2, 3, 1000, {100, 200, 701}, {0, 1, kNone}},  // It would fit in the rounding, not the data.
      {0, 2, 64, {64, 0, 1}, {0, 1, kNone}},         // The table is full.
      {1, 3, 50, {51, 50, 0}, {kNone, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.directories << " " << c.files << " " << c.data_size);
    const Bundle made = target->Run(
        Bundle{c.directories, c.files, c.data_size, {c.sizes[0], c.sizes[1], c.sizes[2]}});
    EXPECT_EQ(std::to_array(made.file), c.created);
    const auto& blocks = memory.blocks();
    // The block is looked up by the address that the target reported, to show that the bundle
    // starts a block of its own and carries the bundle's tag.
    const auto block = std::ranges::find(blocks, made.address,
                                         [](const auto& entry) { return entry.second.address; });
    ASSERT_NE(block, blocks.end());
    EXPECT_EQ(block->second.tag_word, wire::kBundleTag);
    ExpectLayout(c, made);
  }
}

}  // namespace
}  // namespace loopback
