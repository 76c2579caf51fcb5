// The IMX503's module data on board 175's wide camera (bus 4 / 0x10): every category of the
// NVM's bit-packed defect block at 0x14C0 with its pixel shape, the 16-bit count of category 5,
// the leading records that are skipped, pixels that fall below the margins or repeat, the
// dual-camera parser's D50 and dark hermit lists, and the module record's build word. The
// expected pixels are worked out here from the records written, sorted by row and then column;
// mode 0 reads the whole array, so a packed entry is row << 13 | column.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "q6isp/tests/camera_modules/module_fixture.h"
#include "q6isp/tests/camera_modules/s2_module_images.h"
#include "rig/devices/camera/calibration/block_image.h"
#include "rig/devices/camera/sensors/imx343/imx343_model.h"
#include "rig/hosts/camera/sensor_placement.h"

namespace {

using rig::camera::sensors::Imx343;
namespace calibration = rig::camera::calibration;

constexpr unsigned kChannel = 0;
/// The block's margins: a record holds column + 8 and row + 0x24.
constexpr uint32_t kXMargin = 8, kYMargin = 0x24;

struct Pixel {
  int x, y;
  bool operator==(const Pixel&) const = default;
};

/// One record as the maker packs it: column field in bits 24-12, row field in bits 11-0 (whose
/// lowest bits are also the record's type).
struct Raw {
  uint32_t xField, yField;
  uint32_t value() const { return xField << 12 | yField; }
  int x() const { return static_cast<int>(xField) - static_cast<int>(kXMargin); }
  int y() const { return static_cast<int>(yField) - static_cast<int>(kYMargin); }
};

/// A category of the block: where its count lies, its record width and its records.
struct Category {
  uint16_t countAt;
  unsigned bits;
  std::vector<Raw> records;
};

/// SYNTHETIC: a revision-2 block image whose defect-tagging block (version 1) holds a D50 and a
/// dark hermit list (25-bit entries from bit 5 of each list's first byte), then, past the image's
/// first 4,096 bytes, the defect block with `leading` skipped records and the categories' stream.
/// The build block of a revision-2 image: camera build at byte 6, configuration number at 7.
constexpr uint8_t kCameraBuild = 0x32, kConfigNumber = 0x41;

std::vector<uint8_t> Module(uint8_t leading, const std::vector<Category>& categories,
                            const std::vector<Raw>& d50, const std::vector<Raw>& dark) {
  calibration::BlockImage image(4096, 2);
  calibration::Block build(39);
  build.U8(0, 0x01).U8(6, kCameraBuild).U8(7, kConfigNumber);
  image.Place(calibration::header2::kBuildInfo, 0x0040, build);
  calibration::Block tagging(46);
  tagging.U8(0, 0x01).U8(4, static_cast<uint8_t>(d50.size()));
  tagging.U8(26, static_cast<uint8_t>(dark.size()));
  for (const auto& [list, at] : {std::pair{&d50, size_t{5}}, std::pair{&dark, size_t{27}}}) {
    std::vector<uint8_t> bytes(19, 0);
    s2_images::MsbWriter writer(bytes, 0, 5);
    for (const Raw& r : *list) writer.Put(r.value(), 25);
    for (size_t i = 0; i < bytes.size(); ++i) tagging.U8(at + i, bytes[i]);
  }
  image.Place(calibration::header2::kMultiDPCTagging, 0x600, tagging);
  std::vector<uint8_t> nvm = image.image();
  nvm.resize(8192, 0);
  nvm[0x14C0] = leading;
  // The leading records are filled with ones: read as defects they would show.
  s2_images::MsbWriter skipped(nvm, 0x14CB);
  for (unsigned n = 0; n < leading; ++n) skipped.Put(0x1FFFFFF, 25);
  s2_images::MsbWriter stream(nvm, 0x14CB + (leading * 25u + 7) / 8);
  for (const Category& category : categories) {
    const size_t count = category.records.size();
    if (category.countAt == 0x14C6) {
      nvm[0x14C6] = static_cast<uint8_t>(count >> 8);
      nvm[0x14C7] = static_cast<uint8_t>(count);
    } else {
      nvm[category.countAt] = static_cast<uint8_t>(count);
    }
    for (const Raw& r : category.records) stream.Put(r.value(), category.bits);
  }
  return nvm;
}

class Imx503ModuleData : public modules_test::ModuleScenario {
 protected:
  Imx503ModuleData()
      : ModuleScenario(175), chip(board, Imx343::Imx503Identity(), Imx343::kDescription503, true) {}
  void Load(std::vector<uint8_t> nvm) {
    chip.SetOtpImage(std::move(nvm));
    placed = std::make_unique<rig::PlacedSensor>(camera, chip, rig::Board174Channel0(camera));
    Boot();
    booted = true;
  }
  void Start(std::vector<uint8_t> nvm) {
    Load(std::move(nvm));
    ASSERT_EQ(Step("S2probe", kChannel, 1), 1u);
    ASSERT_EQ(Step("S2minfo"), 0u);
  }
  void TearDown() override {
    if (booted) (void)Step("S2del");
    ModuleScenario::TearDown();
  }
  /// Mode 0's packed table, in order.
  std::vector<uint32_t> Packed() {
    const uint64_t counts = Step("S2defect", 0, 0);
    std::vector<uint32_t> words;
    for (uint64_t n = 1; n <= (counts >> 32); ++n) {
      words.push_back(static_cast<uint32_t>(Step("S2defect", 0, n)));
    }
    return words;
  }
  static std::vector<uint32_t> Expected(std::vector<Pixel> pixels) {
    std::sort(pixels.begin(), pixels.end(),
              [](const Pixel& a, const Pixel& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    std::vector<uint32_t> words;
    for (const Pixel& p : pixels) words.push_back(static_cast<uint32_t>(p.y) << 13 | p.x);
    return words;
  }

  Imx343 chip;
  std::unique_ptr<rig::PlacedSensor> placed;
  bool booted = false;
};

TEST_F(Imx503ModuleData, EachCategoryAddsItsShapeAndTheHermitListsFollow) {
  // Row fields chosen so that their lowest bits carry the type the shape needs.
  const Raw column4{100 + kXMargin, 200 + kYMargin};
  const Raw pairRight{500 + kXMargin, 0x200};     // Category 1, type 0.
  const Raw pairDownLeft{600 + kXMargin, 0x203};  // Category 1, type 3.
  const Raw wideDiagonal{700 + kXMargin, 0x301};  // Category 2, type 1.
  const Raw wideDown{800 + kXMargin, 0x302};      // Category 2, type 2.
  const Raw farRight{900 + kXMargin, 0x401};      // Category 3, type 1.
  const Raw farDown{1000 + kXMargin, 0x402};      // Category 3, type 0.
  const Raw single{1100 + kXMargin, 1100 + kYMargin};
  const Raw belowMargin{5, 50 + kYMargin};             // Column 5 - 8: not added.
  const Raw repeated{100 + kXMargin, 201 + kYMargin};  // Already category 0's second pixel.
  const Raw wide1{1200 + kXMargin, 1200 + kYMargin}, wide2{1201 + kXMargin, 1200 + kYMargin};
  const Raw c7{1300 + kXMargin, 10 + kYMargin}, c8{1400 + kXMargin, 11 + kYMargin},
      c9{1500 + kXMargin, 12 + kYMargin};
  const Raw d50{2008, 1512}, dark{3008, 2012};
  Start(Module(2,
               {{0x14C1, 25, {column4}},
                {0x14C2, 27, {pairRight, pairDownLeft}},
                {0x14C3, 27, {wideDiagonal, wideDown}},
                {0x14C4, 26, {farRight, farDown}},
                {0x14C5, 25, {single, belowMargin, repeated}},
                {0x14C6, 25, {wide1, wide2}},
                {0x14C8, 25, {c7}},
                {0x14C9, 25, {c8}},
                {0x14CA, 25, {c9}}},
               {d50}, {dark}));
  const std::vector<Pixel> pixels = {
      {column4.x(), column4.y()},
      {column4.x(), column4.y() + 1},
      {column4.x(), column4.y() + 2},
      {column4.x(), column4.y() + 3},
      {pairRight.x(), pairRight.y()},
      {pairRight.x() + 2, pairRight.y()},
      {pairDownLeft.x(), pairDownLeft.y()},
      {pairDownLeft.x() - 2, pairDownLeft.y() + 2},
      {wideDiagonal.x(), wideDiagonal.y()},
      {wideDiagonal.x() + 4, wideDiagonal.y() + 4},
      {wideDown.x(), wideDown.y()},
      {wideDown.x(), wideDown.y() + 4},
      {farRight.x(), farRight.y()},
      {farRight.x() + 6, farRight.y()},
      {farDown.x(), farDown.y()},
      {farDown.x(), farDown.y() + 6},
      {single.x(), single.y()},
      {wide1.x(), wide1.y()},
      {wide2.x(), wide2.y()},
      {c7.x(), c7.y()},
      {c8.x(), c8.y()},
      {c9.x(), c9.y()},
      {d50.x(), d50.y()},
      {dark.x(), dark.y()},
  };
  EXPECT_EQ(Packed(), Expected(pixels));
}

TEST_F(Imx503ModuleData, TheBuildWordIsTheCameraBuildAboveTheConfigurationNumber) {
  Load(Module(0, {}, {}, {}));
  const uint64_t words = Step("R6words", kChannel);
  EXPECT_EQ(words & 0xFFFF, uint64_t{kCameraBuild} << 8 | kConfigNumber) << "the build word";
  EXPECT_EQ(words >> 32, 0u) << "the module-version word is left as the base cleared it";
}

}  // namespace
