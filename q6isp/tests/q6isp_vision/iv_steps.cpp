// The detection input's colour, through the computer-vision pipe alone: level 0 of the patch
// scene (iv_scene.h) converted into the 608 x 448 ARGB canvas as the AI camera programs the pipe
// for its detection input, at a unit step whose start phase is half a step.
//   ivdetin (bytes)    fills level 0 in samples of `bytes` (1, 2: value << 8), runs the pipe and
//                      answers the canvas's bus address (it stays until the next run), 0 when
//                      the run failed
#include <array>
#include <cstring>

#include "hal/cache.h"
#include "hal/memory.h"
#include "q6isp/IspEngine/Q8/CIspOperationCvPipeQ8.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_vision/iv_scene.h"
#include "q6isp/wire/cv_pipe_conversion.h"
#include "vrn/core/CObject.h"
#include "vrn/os/heap.h"

namespace {

namespace colour = vision_test::detection_colour;
namespace conversion = q6isp::wire::cv_pipe_conversion;
using Config = CIspOperationCvPipeQ8::Config;

/// 2.14: one source pixel an output pixel; phases in eighths, half a step; chroma half of both.
constexpr uint16_t kUnitStep = 16'384;
constexpr uint16_t kHalfStepPhase = 4;

/// A block of the heap, which the engine's DMAs reach.
class HeapBlock {
 public:
  HeapBlock() = default;
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  ~HeapBlock() { _vrnFree(bytes_); }
  void Reset(size_t size) {
    _vrnFree(bytes_);
    bytes_ = static_cast<std::byte*>(_vrnCalloc(1, size));
    size_ = bytes_ != nullptr ? size : 0;
  }
  std::span<std::byte> span() const { return {bytes_, size_}; }
  uint64_t address() const { return hal::AddressOf(bytes_).value(); }

 private:
  std::byte* bytes_ = nullptr;
  size_t size_ = 0;
};

/// The pipe, its PIO memory and run-time resource, made on first use and kept.
struct Pipe {
  Pipe() {
    unsigned int packets = 0, reserved = 0;
    CIspOperationCvPipeQ8::GetPIOMemroySize(&packets, &reserved);
    pio.Reset(packets + reserved);
    CIspOperationCvPipeQ8::resetConfig(config);
    operation = new CIspOperationCvPipeQ8("CVOp", CRoot::Instance(), nullptr, pio.span().data(),
                                          static_cast<uint32_t>(pio.span().size()));
    (void)resource.Acquire();
  }
  HeapBlock pio;
  Config config{};
  CIspOperationCvPipeQ8* operation = nullptr;
  CIspOperationCvPipeQ8::RunTimeResource resource;
};

struct Planes {
  HeapBlock luma, chroma, canvas;
};
Planes& Memory() {
  static Planes planes;
  return planes;
}

/// The detection input's configuration of level 0.
Config DetectionConfig(uint32_t width, uint32_t height) {
  Config c{};
  CIspOperationCvPipeQ8::resetConfig(c);
  c.inputWidth = static_cast<uint16_t>(width & ~1u);
  c.inputHeight = static_cast<uint16_t>(height);
  c.mode = conversion::kMode;
  c.window[conversion::kWindowLumaStepX] = kUnitStep;
  c.window[conversion::kWindowLumaStepY] = kUnitStep;
  c.window[conversion::kWindowChromaStepX] = kUnitStep / 2;
  c.window[conversion::kWindowChromaStepY] = kUnitStep / 2;
  c.window[conversion::kWindowLumaPhaseX] = kHalfStepPhase;
  c.window[conversion::kWindowLumaPhaseY] = kHalfStepPhase;
  c.window[conversion::kWindowChromaPhaseX] = kHalfStepPhase / 2;
  c.window[conversion::kWindowChromaPhaseY] = kHalfStepPhase / 2;
  for (unsigned k = 0; k < 9; ++k)
    c.coefficients[k] = static_cast<uint16_t>(conversion::kBt601FullRange[k]);
  c.outputWindow[0] = colour::kCanvasWidth;
  c.outputWindow[1] = colour::kCanvasHeight;
  return c;
}

q6isp::wire::sCIspBuffer BufferOf(const HeapBlock& block, uint32_t width, uint32_t height,
                                  uint32_t stride, uint16_t format, uint16_t slot) {
  return {.address = block.address(),
          .reserved = 1,
          .width = width,
          .height = height,
          .stride = stride,
          .pixelFormat = format,
          .slotIndex = slot,
          .tail = 0};
}

uint64_t DetectionInput(uint64_t bytes, uint64_t, uint64_t) {
  if (bytes != 1 && bytes != 2) return 0;
  static Pipe pipe;
  Planes& memory = Memory();
  const auto sample = static_cast<uint8_t>(bytes);
  const vision_test::PlaneLayout luma = colour::Luma(sample), chroma = colour::Chroma(sample);
  memory.luma.Reset(luma.size());
  memory.chroma.Reset(chroma.size());
  memory.canvas.Reset(colour::kCanvasBytes);
  const vision_test::Scene scene = colour::MakeScene();
  if (!FillPlane(scene, luma, memory.luma.span()) ||
      !FillPlane(scene, chroma, memory.chroma.span()))
    return 0;
  for (const HeapBlock* block : {&memory.luma, &memory.chroma})
    hal::MaintainDataCache(hal::CacheOperation::kClean, block->span().data(), block->span().size());
  hal::MaintainDataCache(hal::CacheOperation::kCleanInvalidate, memory.canvas.span().data(),
                         memory.canvas.span().size());

  pipe.config = DetectionConfig(luma.width, luma.height);
  pipe.operation->setConfig(pipe.config);
  const uint16_t format = bytes == 2 ? conversion::kFormat16Bit : conversion::kFormat8Bit;
  q6isp::wire::sCIspBuffer buffers[4] = {
      BufferOf(memory.luma, luma.width, luma.height, luma.stride, format, conversion::kLumaSlot),
      BufferOf(memory.chroma, chroma.width, static_cast<uint32_t>(chroma.rows()), chroma.stride,
               format, conversion::kChromaSlot),
      BufferOf(memory.canvas, colour::kCanvasStride, colour::kCanvasHeight, colour::kCanvasStride,
               conversion::kFormatOutputBytes, conversion::kOutputSlot),
      {}};
  if (pipe.operation->Operate(pipe.resource, buffers) != 0) return 0;
  hal::MaintainDataCache(hal::CacheOperation::kInvalidate, memory.canvas.span().data(),
                         memory.canvas.span().size());
  const auto bus = hal::Translate(hal::Address(memory.canvas.address()));
  return bus.has_value() ? bus->value() : 0;
}

constexpr std::array<DrvStep, 1> kRows{{
    {"ivdetin", DetectionInput},
}};

}  // namespace

DRV_STEPS(iv, kRows);
