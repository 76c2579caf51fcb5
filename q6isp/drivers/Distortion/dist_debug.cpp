// The distortion driver on the debug agent: the crop de-noise switch, the extrinsic, and a
// self-check on two 4032 × 3024 sensors that prints both correction tables and the crop window.
#include "q6isp/drivers/Distortion/CDistDrv.h"

namespace {

// SpecialFn switches on these codes and passes every other one to CObject::SpecialFn, so a code
// added here no longer reaches the base class.
enum Function : uint64_t { kCropDeNoise = 0, kExtrinsic = 1, kSelfCheck = 12 };
// As a1 of kExtrinsic this picks the 3 × 4 matrix in static_[1]; other values print rotation_ and
// translationF_.
constexpr uint64_t kWholeExtrinsic = 2;
constexpr uint16_t kCheckWidth = 4032, kCheckHeight = 3024;
// Tied to the eight conversions in SelfCheck's format: 256 entries make 32 rows, the last headed
// #248.
constexpr uint32_t kRowEntries = 8;

}  // namespace

uint64_t CDistDrv::SpecialFn(uint64_t function, uint64_t a1, uint64_t a2, uint64_t a3) {
  switch (function) {
    case kCropDeNoise: {
      CScopedLock guard(lock_);
      cropDeNoise_ = a1 != 0;
      InfoPrint("bCropWinDeNoise : %d\n", cropDeNoise_ ? 1 : 0);
      return 0;
    }
    case kExtrinsic: {
      CScopedLock guard(lock_);
      if (a1 == kWholeExtrinsic) {
        // Column by column: the rotation's three, then the translation.
        const auto& e = static_[1].extrinsic;
        for (int column = 0; column < 4; ++column) {
          InfoPrint("ext:    %f, %f, %f\n", e[0][column], e[1][column], e[2][column]);
        }
      } else {
        for (int row = 0; row < 3; ++row) {
          InfoPrint("rMat:    %f, %f, %f\n", static_cast<double>(rotation_[3 * row]),
                    static_cast<double>(rotation_[3 * row + 1]),
                    static_cast<double>(rotation_[3 * row + 2]));
        }
        InfoPrint("tVec:    %f, %f, %f\n", static_cast<double>(translationF_[0]),
                  static_cast<double>(translationF_[1]), static_cast<double>(translationF_[2]));
      }
      return 0;
    }
    case kSelfCheck:
      SelfCheck();
      return 0;
    default:
      return CObject::SpecialFn(function, a1, a2, a3);
  }
}

// Runs the normal entry points under one lock, which they take again, so the lock must allow its
// holder back in. The check sizes and centres stay in the driver afterwards.
void CDistDrv::SelfCheck() {
  CScopedLock guard(lock_);
  for (uint32_t lens = 0; lens < 2; ++lens) {
    // The sensor size goes first because SetImageSize for lens 1 divides the sensor width by the
    // image width, here 4032 / 4032 = 1.
    SetSensorSize(lens, kCheckWidth, kCheckHeight);
    SetImageSize(lens, kCheckWidth, kCheckHeight);
  }
  // With no offsets and no gravity passed, both lenses drop their stabiliser offset and use the
  // motion service's latest gravity, if there is one.
  CenterXYAdjust(nullptr, nullptr, nullptr);
  static constexpr const char* kHeadings[2] = {"%s: source correction table\n",
                                               "%s: destination correction table\n"};
  for (uint32_t lens = 0; lens < 2; ++lens) {
    int16_t table[kGDCTableEntries];
    // A refused call leaves the table unfilled, so that lens is skipped rather than printed. The
    // last argument selects the centres adjusted just above.
    if (GetGDCMemTable(table, lens, staticFocus_[lens], nullptr, true) != 0) continue;
    InfoPrint(kHeadings[lens], NameGet());
    for (uint32_t row = 0; row < kGDCTableEntries; row += kRowEntries) {
      const int16_t* t = table + row;
      InfoPrint("#%03d:    %04d, %04d, %04d, %04d, %04d, %04d, %04d, %04d\n", static_cast<int>(row),
                t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]);
    }
  }
  q6isp::wire::sBTRect crop{}, region{};
  GetCropWindow(&crop, &region, staticFocus_[1], staticFocus_[0], nullptr, 0.0f);
  InfoPrint("GetCropWindow: {%d, %d, %d, %d}\n", static_cast<int>(crop.x.get()),
            static_cast<int>(crop.y.get()), static_cast<int>(crop.width.get()),
            static_cast<int>(crop.height.get()));
}

int CDistDrv::Info() const { return CObject::Info(); }
