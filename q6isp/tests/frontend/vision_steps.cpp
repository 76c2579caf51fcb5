// Steps over the vision block's drivers ("VisionStatsDrv" on its block in both banks) and the
// AFE processing unit 0 in bank 0, with settings laid out in the image's own memory.
#include <cstdint>
#include <cstring>

#include "q6isp/IspEngine/wire/register_banks.h"
#include "q6isp/drivers/FE/Q8/CAFEProcDrvQ8.h"
#include "q6isp/drivers/FE/Q8/CDMADrvQ8.h"
#include "q6isp/drivers/FE/Q8/CPDPDrvQ8.h"
#include "q6isp/drivers/FE/Q8/CVisionStatsDrvQ8.h"
#include "q6isp/filters/PDAF/engine/PDAFISP.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/frontend/frontend_ops.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/os/os.h"

namespace {

using frontend_test::AfeOp;
using frontend_test::VisionOp;

constexpr uint32_t kVisionBlock = 0x78000;

// One driver is built at the first step and kept for all later ones, so whatever a step leaves in
// it, such as the selected bank, carries over to the next.
CVisionStatsDrvQ8& Vision() {
  static CVisionStatsDrvQ8* driver = nullptr;
  if (driver == nullptr) {
    driver =
        new CVisionStatsDrvQ8("VisionStatsDrv", CRoot::Instance(),
                              hal::Window(hal::Address(q6isp::wire::BankBase(0) + kVisionBlock)),
                              hal::Window(hal::Address(q6isp::wire::BankBase(1) + kVisionBlock)));
  }
  return *driver;
}

uint64_t VisionStep(uint64_t op, uint64_t arg, uint64_t) {
  CVisionStatsDrvQ8& v = Vision();
  switch (static_cast<VisionOp>(op)) {
    case VisionOp::kSetupFloat:
      v.ResizerGet(0)->SetupRes(0.5f, 0.25f, 1920.0f, 1080.0f, 640, 360);
      return 0;
    case VisionOp::kSetupInteger:
      // The integer SetupRes takes no crop size, so the source size is set through its own call;
      // the scenario reads it back at offset 4 of resizer 1.
      v.ResizerGet(1)->SetSrcSize(276, 328);
      v.ResizerGet(1)->SetupRes(3, 5, 83968, 83968, 51150, 51150, 216, 256);
      return 0;
    case VisionOp::kSetupEmpty:
      v.ResizerGet(0)->SetupRes(-1.0f, 2.0f, 100.0f, 0.0f, 0, 50);
      return 0;
    case VisionOp::kInputFormat: {
      sVisionDrvIOConfig io{.width = 1024,
                            .height = 768,
                            .pixelArrangement = 2,
                            .pixelFormatIndex = static_cast<uint32_t>(arg),
                            .packType = 1};
      return v.InputConfig(&io, eVisionDrvConfigInSelQ8{0x2A}, uint8_t{1});
    }
    case VisionOp::kVnfStdY: {
      uint16_t values[4] = {0x1FFF, 2, 3, 4};
      v.VNFStdYLutAccess(values, 10, 4, true);
      return 0;
    }
    case VisionOp::kEnables:
      v.MMSEnable(true);
      v.VNFEnable(true);
      v.DPREnable(false);
      return 0;
    case VisionOp::kBank1:
      v.RegisterBankSelect(kRegisterBank1);
      v.PDPEnable(false);
      v.YGOCEnable(false);
      // The driver is shared by all vision steps, so bank 0 has to be selected again here, or the
      // following steps would write bank 1.
      v.RegisterBankSelect(kRegisterBank0);
      return 0;
    case VisionOp::kLut: {
      uint16_t values[3] = {0xFFFF, 0x123, 0x456};
      v.GlobalLutMemAccess(values, 0x85, 3, true);
      uint16_t back[2] = {};
      v.GlobalLutMemAccess(back, 0, 2, false);
      return back[0];
    }
    case VisionOp::kParameters:
      v.YGOCConfig(0xABCD, 0xF, 0x3'FFFF, 5, 6, 7);
      v.RVCConfig(0x12, 0x34, 0x7FFF, 100);
      // Three arguments overrun their fields: 0x7FF arrives as 0x3FF, 0xFFFF as 0x7FFF and 0x1FFF
      // as 0xFFF.
      v.VNFParamSet(9, 10, 0x7FF, 0xFFFF, 0x1FFF, 12);
      v.PreProcessingConfig(2, 7);
      v.PreProcessingSubsampleFactorSet(1, 2, true);
      v.PreProcessingLumaCoeffSet(1, 2, 3);
      return 0;
  }
  // An operation that matches no case answers all ones, which sets it apart from the 0 that most
  // steps return.
  return ~0ull;
}

/// The AFEProc setting, as the generator lays it out.
PDAF::ISP::AFEProc setting;

const PDAF::ISP::AFEProc& Setting() { return setting; }

CAFEProcDrvQ8& Unit() {
  static CAFEProcDrvQ8* unit = nullptr;
  if (unit == nullptr) unit = new CAFEProcDrvQ8("AFEProc0", CRoot::Instance(), 0, 0);
  return *unit;
}

/// A buffer of 256 bytes.
CBuffer* Buffer() {
  static constexpr vrn::PlaneFormat kPlane[1] = {{.size = 256}};
  static CBufferPoolStatic* pool = nullptr;
  if (pool == nullptr) pool = new CBufferPoolStatic("AFEOut", CRoot::Instance(), 1, kPlane);
  // The pool is kept between steps, and Get does not wait for a buffer, so every step that takes
  // one has to release it before it returns.
  return pool->Get(os::kNoWait);
}

uint64_t AfeStep(uint64_t op, uint64_t arg, uint64_t) {
  CAFEProcDrvQ8& unit = Unit();
  switch (static_cast<AfeOp>(op)) {
    case AfeOp::kClear:
      setting = {};
      return 0;
    case AfeOp::kWord: {
      const auto word = static_cast<uint32_t>(arg);
      // The upper half of the argument is the word index: index 2 writes bytes 8 to 11. The index
      // is used as it comes, so the caller must keep it inside the setting. Copying bytes lets one
      // step reach any member whatever its type.
      std::memcpy(reinterpret_cast<std::byte*>(&setting) + 4 * (arg >> 32), &word, sizeof word);
      return 0;
    }
    case AfeOp::kSetup: {
      bool dma = false;
      // Setup reports through `dma` whether the output DMA was started. The null buffer is the
      // case in which the scenario expects it to stay off.
      unit.Setup(Setting(), nullptr, dma, true);
      return dma;
    }
    case AfeOp::kSetupBuffer: {
      CBuffer* buffer = Buffer();
      bool dma = false;
      unit.Setup(Setting(), buffer, dma, arg != 0);
      // The payload is read before the release, because afterwards the buffer belongs to the pool
      // again. A payload of 0 shows that Setup left it alone.
      const uint64_t payload = buffer->PlaneGet(0).payload;
      buffer->Release();
      return payload << 1 | (dma ? 1 : 0);
    }
    case AfeOp::kBypass:
      unit.Bypass(2, true, 640, 480);
      return 0;
    case AfeOp::kPdpOffsets: {
      static PDAF::ISP::PDP pdp;
      // The x values run from 8190 to 8205 and so cross 8192, which makes the 13-bit wrap visible
      // once the offsets 4 and 2 are added.
      for (uint32_t i = 0; i < 16; ++i) pdp.b[i] = (8190 + i) | (100 + i) << 16;
      unit.PDPDrvGet()->PDPSetParams(pdp, 4, 2);
      return 0;
    }
    case AfeOp::kBlackLevel:
      unit.PDPDrvGet()->PDPSetBlackLevel(64);
      return 0;
  }
  return ~0ull;
}

// The names are the ones the scenario's Op and Afe helpers pass to Step; renaming a row here means
// changing them there as well.
constexpr DrvStep kRows[] = {
    {"vision", &VisionStep},
    {"afe", &AfeStep},
};

}  // namespace

DRV_STEPS(vision, kRows);
