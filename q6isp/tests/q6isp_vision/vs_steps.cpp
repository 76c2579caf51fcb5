// The VIO and NCC filters' harness: the host's commands from a staging area that the scenario
// fills, the video flow's VIO frames and the vision resize filter's image pairs, and what the
// filters post, read back through bus addresses.
//   vsstage            the staging area's bus address (256 KiB)
//   vscmd n            runs the host command of the staging area's first n bytes: its status,
//                      0xFF when it is no VIO command
//   vspool c k s       binds k output buffers of s bytes to VIO channel c
//   vspyr p s l        makes the pyramid with plane p of stride s and l lines: its bus address
//   vsframe c f p      posts frame f on VIO channel c, reading plane p
//   vstake c           the next output of channel c: its bus address, 0 when none came
//   vsvio k            0 post-initialised; 1 outputs free of the last pool; 2 metadata free
//   vshpp g s u        the gain grid (identity tables) with the gain's and scale's float bits
//                      g and s, per-tile curves when u: the grid in the staging area
//   vskern s           every vision kernel on inputs drawn from seed s: results in the staging area
//   vseigset s         a positive definite matrix of order 16 drawn from seed s; vseig its
//                      smallest eigenpair, alone
//   vsnccimg w h       makes both vision images of w x h, 16-bit: image 1's bus address
//   vsnccadr k         bus address of 0 the metadata, 1 and 2 the images, 3 the host metadata
//   vsncchst s o       a host metadata buffer of s bytes, its section at o (s 0: none)
//   vsnccgo w h        posts the pair with vision size w x h: 1 when the metadata came on
//   vsnccrec k o       the word at byte o of the NCC record (k 0) or the key-point record (k 1)
//   vsnccres i         match word i; vsnccn: key points | inliers << 16
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

#include "hal/memory.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Vision/HPP/hpp_gain_grid.h"
#include "q6isp/filters/Vision/NCC/CNccProcQ8.h"
#include "q6isp/filters/Vision/VIO/CVioProcQ8.h"
#include "q6isp/filters/Vision/VIO/vio_host_commands.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_vision/vision_graph.h"
#include "q6isp/tests/q6isp_vision/vs_harness.h"
#include "q6isp/tests/q6isp_vision/vs_kernel_cases.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CFilter.h"
#include "vrn/core/CPipe.h"

namespace vs {
namespace {

constexpr size_t kStageBytes = 256 * 1024;
constexpr uint64_t kNotVio = 0xFF;
constexpr int kTakeWaitMs = 200;
constexpr size_t kMetaBytes = sizeof(q6isp::sMetaData);
constexpr size_t kPlanes = 4;

CVioProcQ8* vio = nullptr;
CNccProcQ8* ncc = nullptr;
std::byte* stage = nullptr;
CBufferPool* outputs = nullptr;
CBuffer* pyramid = nullptr;
CBuffer* taken = nullptr;
CBuffer* images[2] = {};
CBuffer* nccMeta = nullptr;
CBuffer* host = nullptr;
unsigned sequence = 0;

uint64_t Bus(const CBuffer* buffer, size_t plane = 0) {
  if (buffer == nullptr) return 0;
  const auto bus = hal::Translate(buffer->AddressGet(plane));
  return bus ? bus->value() : 0;
}

vision_test::VisionGraph& Graph() { return *vision_test::Graph(); }

CBufferPool* MetaPool() { return Graph().Pool("VsMeta", 8, kMetaBytes); }

/// A fresh buffer of a pool named after its geometry, cleared.
CBuffer* Fresh(const char* kind, size_t count, vrn::Geometry planes) {
  char name[32];
  std::snprintf(name, sizeof name, "Vs%s%zu", kind, planes[0].size);
  CBufferPool* pool = Graph().Pool(name, count, planes);
  CBuffer* buffer = pool != nullptr ? pool->Get(os::Milliseconds(100)) : nullptr;
  if (buffer == nullptr) return nullptr;
  for (size_t p = 0; p < buffer->Planes().size(); ++p) {
    const std::span<std::byte> bytes = buffer->DataGet(p);
    std::memset(bytes.data(), 0, bytes.size());
    buffer->PayloadSet(p, bytes.size());
  }
  return buffer;
}

uint64_t Stage(uint64_t, uint64_t, uint64_t) {
  if (stage == nullptr) stage = new std::byte[kStageBytes]{};
  const auto bus = hal::BusAddressOf(stage);
  return bus ? bus->value() : 0;
}

uint64_t Command(uint64_t bytes, uint64_t, uint64_t) {
  if (stage == nullptr || bytes > kStageBytes) return kNotVio;
  const auto status = vio::HostCommand(*vio, std::span(stage, bytes));
  return status ? static_cast<uint64_t>(*status) : kNotVio;
}

uint64_t OutputPool(uint64_t channel, uint64_t count, uint64_t size) {
  char name[32];
  std::snprintf(name, sizeof name, "VsVio%llu_%llu", static_cast<unsigned long long>(count),
                static_cast<unsigned long long>(size));
  outputs = Graph().Pool(name, count, size);
  return outputs != nullptr ? static_cast<uint64_t>(vio->BindBufferPool(channel, 0, 0, outputs))
                            : 1;
}

uint64_t Pyramid(uint64_t plane, uint64_t stride, uint64_t lines) {
  if (plane >= kPlanes) return 0;
  std::array<vrn::PlaneFormat, kPlanes> formats;
  for (size_t p = 0; p < kPlanes; ++p) {
    formats[p] = {.size = p == plane ? stride * lines : 64,
                  .alignment = 64,
                  .stride = p == plane ? stride : 64};
  }
  if (pyramid != nullptr) pyramid->Release();
  pyramid = Fresh("Pyr", 1, formats);
  return Bus(pyramid, plane);
}

uint64_t Frame(uint64_t channel, uint64_t frame, uint64_t plane) {
  CBuffer* meta = MetaPool()->Get(os::Milliseconds(100));
  if (pyramid == nullptr || meta == nullptr) return 1;
  const CVioProcQ8::sInputArgument argument{.frameNumber = static_cast<uint32_t>(frame),
                                            .values = {0, 0},
                                            .plane = static_cast<uint8_t>(plane)};
  char name[16];
  std::snprintf(name, sizeof name, "VFlowVIOOut%llu", static_cast<unsigned long long>(channel));
  CBuffer* const message[] = {pyramid, meta};
  const int posted = Graph().Pipe(name, 4)->Post(
      vrnMsg::Buffers(sequence++, message, vrn::BytesOf(argument)), os::kForever);
  meta->Release();
  return static_cast<uint64_t>(posted);
}

uint64_t Take(uint64_t channel, uint64_t, uint64_t) {
  if (taken != nullptr) taken->Release();
  taken = nullptr;
  char name[16];
  std::snprintf(name, sizeof name, "Vio2Sink%llu", static_cast<unsigned long long>(channel));
  vrnMsg message{};
  if (Graph().Pipe(name, 4)->Pend(&message, os::Milliseconds(kTakeWaitMs)) != 0) return 0;
  const auto references = message.References();
  for (size_t i = 0; i < references.size(); ++i) {
    if (references[i] == nullptr) continue;
    if (i == 0) {
      taken = references[i];
      taken->Invalidate();
    } else {
      references[i]->Release();
    }
  }
  return Bus(taken);
}

uint64_t VioState(uint64_t what, uint64_t, uint64_t) {
  switch (what) {
    case 0:
      return vio->IsPostInitialised() ? 1 : 0;
    case 1:
      return outputs != nullptr ? outputs->BufferInPoolGet() : 0;
    case 2:
      return MetaPool()->BufferInPoolGet();
    default:
      return 0;
  }
}

uint64_t Hpp(uint64_t gain, uint64_t scale, uint64_t useCurves) {
  if (stage == nullptr) (void)Stage(0, 0, 0);
  static uint32_t lutA[hpp::kTableNodes], lutIn[hpp::kTableNodes], lutB[hpp::kTableNodes];
  static uint16_t curves[hpp::kTileRows * hpp::kTileColumns * hpp::kNodes];
  for (int k = 0; k < hpp::kTableNodes; ++k) lutA[k] = lutIn[k] = lutB[k] = 256 * k;
  for (int t = 0; t < hpp::kTileRows * hpp::kTileColumns; ++t) {
    for (int i = 0; i < hpp::kNodes; ++i) {
      curves[t * hpp::kNodes + i] = static_cast<uint16_t>(i == 64 ? 65535 : 1024 * i);
    }
  }
  Zentra_hpp_compute(reinterpret_cast<uint16_t*>(stage), hpp::kTileColumns * hpp::kNodes, curves,
                     hpp::kTileColumns * hpp::kNodes, lutA, lutIn, lutB, false, useCurves != 0,
                     std::bit_cast<float>(static_cast<uint32_t>(gain)),
                     std::bit_cast<float>(static_cast<uint32_t>(scale)));
  return 0;
}

uint64_t Kernels(uint64_t seed, uint64_t, uint64_t) {
  if (stage == nullptr) (void)Stage(0, 0, 0);
  vs_kernels::Run(static_cast<uint32_t>(seed), std::span(stage, vs_kernels::kResultBytes));
  return 0;
}

/// A symmetric positive definite matrix of order 16 for vseig: M = BᵀB + 16·I of drawn B.
float eigenMatrix[16 * 16];

uint64_t EigenSetUp(uint64_t seed, uint64_t, uint64_t) {
  vs_kernels::Draw draw(static_cast<uint32_t>(seed));
  float b[16 * 16];
  for (float& x : b) x = draw.Next();
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) {
      float sum = r == c ? 16.0f : 0.0f;
      for (int k = 0; k < 16; ++k) sum += b[k + r * 16] * b[k + c * 16];
      eigenMatrix[r + c * 16] = sum;
    }
  }
  return 0;
}

/// The smallest eigenpair of the matrix that vseigset made, alone: its result code.
uint64_t Eigen16Step(uint64_t, uint64_t, uint64_t) {
  float w = 0, z[16];
  return static_cast<uint64_t>(
      lapacklite_positive_definite_minimum_eigenvalue_vector(16, eigenMatrix, &w, z, 0.0f));
}

uint64_t NccImages(uint64_t w, uint64_t h, uint64_t) {
  const size_t stride = (2 * w + 63) / 64 * 64;
  const vrn::PlaneFormat image{.size = stride * h, .alignment = 64, .stride = stride};
  for (CBuffer*& buffer : images) {
    if (buffer != nullptr) buffer->Release();
    buffer = Fresh("Img", 2, std::span(&image, 1));
  }
  if (nccMeta != nullptr) nccMeta->Release();
  nccMeta = MetaPool()->Get(os::Milliseconds(100));
  if (nccMeta != nullptr) std::memset(nccMeta->DataGet(0).data(), 0, kMetaBytes);
  if (nccMeta != nullptr) nccMeta->PayloadSet(0, kMetaBytes);
  return Bus(images[0]);
}

uint64_t NccAddress(uint64_t which, uint64_t, uint64_t) {
  switch (which) {
    case 0:
      return Bus(nccMeta);
    case 1:
    case 2:
      return Bus(images[which - 1]);
    case 3:
      return Bus(host);
    default:
      return 0;
  }
}

uint64_t NccHost(uint64_t size, uint64_t offset, uint64_t) {
  if (host != nullptr) host->Release();
  host = nullptr;
  if (size == 0) return 0;
  const vrn::PlaneFormat format{.size = size, .alignment = 64, .stride = 0};
  host = Fresh("Host", 2, std::span(&format, 1));
  if (host == nullptr) return 0;
  const uint32_t word = static_cast<uint32_t>(offset);
  std::memcpy(host->DataGet(0).data() + 252, &word, sizeof word);
  return Bus(host);
}

uint64_t NccGo(uint64_t w, uint64_t h, uint64_t) {
  if (nccMeta == nullptr) return 0;
  auto* meta = reinterpret_cast<q6isp::sMetaData*>(nccMeta->DataGet(0).data());
  meta->visionRegistration.visionWidth = static_cast<uint32_t>(w);
  meta->visionRegistration.visionHeight = static_cast<uint32_t>(h);
  CBuffer* const message[] = {nccMeta, images[0], images[1], host};
  if (Graph().Pipe("VIS2NCC", 4)->Post(vrnMsg::Buffers(sequence++, message), os::kForever) != 0) {
    return 0;
  }
  vrnMsg out{};
  if (Graph().Pipe("NCC2Algo", 4)->Pend(&out, os::Milliseconds(kTakeWaitMs)) != 0) return 0;
  bool ours = false;
  for (CBuffer* buffer : out.References()) {
    if (buffer == nullptr) continue;
    ours = ours || buffer == nccMeta;
    buffer->Release();
  }
  return ours ? 1 : 0;
}

uint64_t NccRecord(uint64_t which, uint64_t offset, uint64_t) {
  const CNccProcQ8::Resource* r = ncc->ResourceGet();
  const std::byte* bytes = which == 0 ? reinterpret_cast<const std::byte*>(&r->nccConfig)
                                      : reinterpret_cast<const std::byte*>(&r->keyConfig);
  const size_t size = which == 0 ? sizeof r->nccConfig : sizeof r->keyConfig;
  if (offset + 4 > size) return ~0ull;
  uint32_t word;
  std::memcpy(&word, bytes + offset, sizeof word);
  return word;
}

uint64_t NccResult(uint64_t i, uint64_t, uint64_t) {
  const auto results = hal::Resolve(ncc->ResourceGet()->nccResults,
                                    CNccProcQ8::kMaxPoints * sizeof(CNccProcQ8::sNccResult));
  if (!results || i >= CNccProcQ8::kMaxPoints) return ~0ull;
  uint32_t word;
  std::memcpy(&word, results->data() + i * sizeof(CNccProcQ8::sNccResult), sizeof word);
  return word;
}

uint64_t NccCounts(uint64_t, uint64_t, uint64_t) {
  const CNccProcQ8::Resource* r = ncc->ResourceGet();
  return r->numPoints | uint64_t(r->ransac->getNumInliersFound()) << 16;
}

constexpr std::array<DrvStep, 18> kRows{{
    {"vskern", Kernels},
    {"vseigset", EigenSetUp},
    {"vseig", Eigen16Step},
    {"vsstage", Stage},
    {"vscmd", Command},
    {"vspool", OutputPool},
    {"vspyr", Pyramid},
    {"vsframe", Frame},
    {"vstake", Take},
    {"vsvio", VioState},
    {"vshpp", Hpp},
    {"vsnccimg", NccImages},
    {"vsnccadr", NccAddress},
    {"vsncchst", NccHost},
    {"vsnccgo", NccGo},
    {"vsnccrec", NccRecord},
    {"vsnccres", NccResult},
    {"vsnccn", NccCounts},
}};

}  // namespace

void SetVio(CVioProcQ8* filter) { vio = filter; }
void SetNcc(CNccProcQ8* filter) { ncc = filter; }
CVioProcQ8* Vio() { return vio; }
CNccProcQ8* Ncc() { return ncc; }

}  // namespace vs

DRV_STEPS(vs, vs::kRows);
