// The framemd5 judge: one hash a frame, equal for equal frames, and the MD5 of the frame's bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "rig/hosts/ffmpeg/ffmpeg.h"

namespace rig::ffmpeg {
namespace {

std::string Write(const char* name, const std::vector<uint16_t>& samples) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(2 * samples.size()));
  return path.string();
}

TEST(FrameMd5, HashesEachFrameOfARawFile) {
  // Two frames of 4 x 2 grey 16-bit samples; the second differs in one sample.
  std::vector<uint16_t> two(16, 0x0123);
  two[15] = 0x03FF;
  const std::vector<std::string> hashes = FrameMd5(Write("md5_two.raw", two), "gray16le", 4, 2);
  ASSERT_EQ(hashes.size(), 2u);
  EXPECT_NE(hashes[0], hashes[1]);
  const std::vector<uint16_t> one(8, 0x0123);
  EXPECT_EQ(FrameMd5(Write("md5_one.raw", one), "gray16le", 4, 2),
            std::vector<std::string>{hashes[0]});
  // The MD5 of eight little-endian words 0x0123, as md5sum gives it of those 16 bytes.
  EXPECT_EQ(hashes[0], "d315db9e4c69eca8acf5c5ab6094c91e");
}

}  // namespace
}  // namespace rig::ffmpeg
