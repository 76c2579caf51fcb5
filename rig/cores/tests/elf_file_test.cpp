// An image file that cannot be used fails the run with a message that names the file.
#include "rig/cores/elf_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "rig/board/failure.h"

namespace rig {
namespace {

using testing::AllOf;
using testing::HasSubstr;

// Turns the Failure that the constructor throws into its message, so that tests can compare text.
// Any other exception passes through and fails the test.
std::string FailureToOpen(const std::string& path) {
  try {
    ElfFile file(path);
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "";
}

class BadImage : public testing::Test {
 protected:
  ~BadImage() override { std::filesystem::remove(path_); }

  /// The file holds the first `size` bytes of this very program, or `bytes` when given.
  std::string Write(size_t size, std::string_view bytes = {}) {
    // The running test program serves as the valid ELF file, so no sample has to be kept beside
    // the tests.
    std::ifstream self("/proc/self/exe", std::ios::binary);
    std::vector<char> program(std::istreambuf_iterator<char>(self), {});
    // A size past the program's end is cut to its length, so the file is never padded with zeros.
    program.resize(std::min(size, program.size()));
    std::ofstream(path_, std::ios::binary)
        .write(bytes.empty() ? program.data() : bytes.data(),
               static_cast<std::streamsize>(bytes.empty() ? program.size() : bytes.size()));
    return path_;
  }

 private:
  // The test's name keeps the files of different tests apart.
  std::string path_ = testing::TempDir() + "bad_image_" +
                      testing::UnitTest::GetInstance()->current_test_info()->name();
};

TEST_F(BadImage, MissingFileIsNamed) {
  EXPECT_THAT(
      FailureToOpen("/nonexistent/ktest.elf"),
      AllOf(HasSubstr("cannot open the image /nonexistent/ktest.elf"), HasSubstr("No such file")));
}

TEST_F(BadImage, FileCutShortAnywhereIsTruncated) {
  const size_t whole = std::filesystem::file_size("/proc/self/exe");
  // Sizes 0 and 40 end inside the 64-byte ELF header, the others behind it, the last one by a
  // single missing byte.
  for (const size_t size : {size_t{0}, size_t{40}, size_t{4096}, whole / 2, whole - 1}) {
    SCOPED_TRACE(size);
    const std::string path = Write(size);
    EXPECT_EQ(FailureToOpen(path), "the image " + path + " is truncated");
  }
  EXPECT_EQ(FailureToOpen(Write(whole)), "");
}

TEST_F(BadImage, OtherFilesAreNoElf) {
  // 128 characters are more than an ELF header needs, so the content is at fault here and not the
  // length.
  const std::string path = Write(0, std::string(128, 'x'));
  EXPECT_EQ(FailureToOpen(path), "the image " + path + " is no 64-bit ELF file");
}

}  // namespace
}  // namespace rig
