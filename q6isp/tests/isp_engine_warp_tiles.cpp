// The engine test image's warp tile pass: NV12 1024 x 256 through the user agent's input 0, which
// hands each set to its warp agent, one tile a pass. The scenario judges the pictures and the
// buffers.
#include <cstring>

#include "hal/memory.h"
#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CPoolSecured.h"
#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentBesQ8.h"
#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentQ8.h"
#include "q6isp/filters/AlgoControl/AlgoMisc.h"
#include "q6isp/tests/isp_engine_warp.h"
#include "q6isp/wire/warp_tiles.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/rtxc/rtxc_port.h"

namespace engine_test {
namespace {

// The warp tile pass: NV12 1024 x 256 in, one tile, through the user agent's input 0.
constexpr uint32_t kWidth = 1024, kHeight = 256;
constexpr uint32_t kTableOffset = 64;
constexpr int kAgentPriority = 30;
/// The user agent runs its workers this much lower, so the warp agent keeps kAgentPriority.
constexpr int kUserAgentPriority = kAgentPriority - CIspEngineAgentQ8::kWorkerPriorityOffset;

const vrn::PlaneFormat kPicture[] = {
    {.size = kWidth * kHeight, .alignment = 64, .stride = kWidth},
    {.size = kWidth * kHeight / 2, .alignment = 64, .stride = kWidth}};
const vrn::PlaneFormat kMetadata[] = {{.size = 4096, .alignment = 64, .stride = 0}};

uint64_t BusOf(const CBuffer* buffer, size_t plane) {
  const auto bus = hal::Translate(buffer->PlaneGet(plane).address);
  return bus ? bus->value() : 0;
}

struct Pass {
  uint16_t outWidth, outHeight;
  uint16_t matrices, band;
  float matrix[2][9];
  // What a refused table gets wrong.
  uint8_t tiles = 1;
  uint32_t tableOffset = kTableOffset;
  uint16_t outputX = 0;
  uint32_t present = 2;  ///< Matrices inside the payload.
};

void FillConfiguration(CBuffer* configuration, const Pass& pass) {
  const std::span<std::byte> bytes = configuration->DataGet(0);
  std::memset(bytes.data(), 0, bytes.size());
  q6isp::wire::sCBesWarpConfigHeader header{};
  header.version = 1;
  header.tileTableOffset = pass.tableOffset;
  std::memcpy(bytes.data(), &header, sizeof header);
  _sCBesWarpPicTileInfo table{};
  table.tileCount = pass.tiles;
  table.singleScaler = 1;
  table.inputFormat = 0;
  table.outputFormat = 0;
  table.tiles[0] = {.inputX = 0,
                    .inputY = 0,
                    .inputWidth = kWidth,
                    .inputHeight = kHeight,
                    .outputX = pass.outputX,
                    .outputY = 0,
                    .outputWidth = pass.outWidth,
                    .outputHeight = pass.outHeight,
                    .matrixCount = pass.matrices,
                    .bandHeight = pass.band};
  std::memcpy(bytes.data() + kTableOffset, &table, sizeof table);
  std::memcpy(bytes.data() + kTableOffset + sizeof table, pass.matrix, sizeof pass.matrix);
  configuration->PayloadSet(
      0, kTableOffset + sizeof table + pass.present * q6isp::wire::kWarpMatrixBytes);
}

void FillSizes(CBuffer* sizes) {
  const std::span<std::byte> bytes = sizes->DataGet(0);
  std::memset(bytes.data(), 0xEE, bytes.size());
  const q6isp::wire::sCBesWarpSizesHeader header{.word0 = 0, .word4 = 0, .recordOffset = 16};
  std::memcpy(bytes.data(), &header, sizeof header);
  sizes->PayloadSet(0, 64);
}

/// One buffer set into `in`, and what comes out of `out`.
void SendSet(CPipe& in, CPipe& out, CBufferPool& records, CBuffer* input, CBuffer* output,
             const Pass& pass, unsigned number, const char* what) {
  CBuffer* configuration = records.Get(os::kForever);
  CBuffer* sizes = records.Get(os::kForever);
  FillConfiguration(configuration, pass);
  FillSizes(sizes);
  std::byte extra[40] = {};
  extra[q6isp::wire::kWarpHandOnByte] = std::byte{q6isp::wire::kWarpHandOn};
  // The pipe holds a reference of each buffer for the agent, which releases them.
  CBuffer* const set[] = {input, output, configuration, nullptr, sizes};
  (void)in.Post(vrnMsg::Buffers(number, set, extra), os::kForever);
  configuration->Release();
  sizes->Release();
  vrnMsg handed{};
  const bool came = out.Pend(&handed, os::Milliseconds(2000)) == 0;
  const std::span<CBuffer* const> references = handed.References();
  sCIspGeneralProcessOutputCompressedSize record{};
  if (came && references.size() > 2 && references[2] != nullptr) {
    std::memcpy(&record, references[2]->DataGet(0).data() + 16, sizeof record);
  }
  CLogger::Print("%s pass %u: handed %zu first %s sizes %u %u\n", what, number, references.size(),
                 came && references[0] == input ? "input" : "other", record.luma, record.chroma);
  for (CBuffer* buffer : references) {
    if (buffer != nullptr) buffer->Release();
  }
}

struct Agent {
  CMultiFilter* agent;
  CIspEngineAgentBesQ8* warp;
  CPipe* in;
  CPipe* out;
};

Agent Bind(CMultiFilter* agent, CIspEngineAgentBesQ8* warp) {
  Agent a{agent, warp, new CPipe("WarpIn", nullptr, 4), new CPipe("WarpOut", nullptr, 4)};
  a.out->AttachFilter(CPipe::AnonymousConsumer());
  (void)agent->BindInput(0, 0, 0, a.in);
  (void)agent->BindOutput(0, 0, 0, a.out);
  (void)agent->Start();
  (void)agent->ChannelStart(0);
  return a;
}

/// A warp agent of its own, fed straight through its input pipe.
Agent StartWarpAgent(const char* name) {
  auto* warp = new CIspEngineAgentBesQ8(name, CRoot::Instance(), kAgentPriority, 96, 1);
  return Bind(warp, warp);
}

/// A user agent, as the image flow makes it: its input 0 hands warp sets to "BesUserAgent".
Agent StartUserAgent() {
  auto* user = new CIspEngineAgentQ8("FlowUserAgent", CRoot::Instance(), kUserAgentPriority, 96, 1);
  return Bind(user, static_cast<CIspEngineAgentBesQ8*>(ChildNamed(*user, "BesUserAgent")));
}

void StopAgent(Agent& a) {
  if (a.warp != nullptr) {
    CLogger::Print("%s stack used %zu of %zu\n", a.warp->NameGet(),
                   rtxc_task_stack_watermark(a.warp->TaskGet()), CIspEngineAgentBesQ8::kStackBytes);
  }
  (void)a.agent->ChannelStop(0, os::kForever);
  (void)a.agent->Stop();
  delete a.agent;
  delete a.in;
  delete a.out;
}

/// An agent made while every request shadow is taken refuses its runs, and still hands the set
/// on and releases it.
void Starved(CBufferPool& records, CBuffer* input, CBuffer* output, const Pass& pass) {
  CPoolSecured& pool = *CIspEngineClientQ8::pReqIndexPool;
  void* cells[64];
  unsigned taken = 0;
  while (taken < std::size(cells) && (cells[taken] = pool.Get()) != nullptr) ++taken;
  Agent a = StartWarpAgent("BesStarvedAgent");
  CLogger::Print("starved agent: %u shadows taken, driver %s\n", taken,
                 a.warp->DriverGet() == nullptr ? "none" : "made");
  SendSet(*a.in, *a.out, records, input, output, pass, 0, "starved");
  StopAgent(a);
  for (unsigned i = 0; i < taken; ++i) (void)pool.Return(cells[i]);
}

}  // namespace

CObject* ChildNamed(const CObject& parent, const char* name) {
  for (int c = 0; c < static_cast<int>(parent.ChildTot()); ++c) {
    if (std::strcmp(parent.Child(c)->NameGet(), name) == 0) return parent.Child(c);
  }
  return nullptr;
}

void WarpTilesJob() {
  AlgoMisc::CreateInstance();
  Agent a = StartUserAgent();
  auto* pictures = new CBufferPoolStatic("WarpPictures", nullptr, 3, kPicture);
  auto* records = new CBufferPoolStatic("WarpRecords", nullptr, 2, kMetadata);
  CBuffer* input = pictures->Get(os::kForever);
  CBuffer* outputs[2] = {pictures->Get(os::kForever), pictures->Get(os::kForever)};
  for (size_t plane = 0; plane < 2; ++plane) {
    const std::span<std::byte> bytes = input->DataGet(plane);
    for (size_t i = 0; i < bytes.size(); ++i) {
      const size_t n = i + plane * kWidth * kHeight;
      bytes[i] = std::byte(static_cast<uint8_t>(n * 7 + n / 1024));
    }
    input->PayloadSet(plane, bytes.size());
    for (CBuffer* output : outputs) {
      std::memset(output->DataGet(plane).data(), 0, output->DataGet(plane).size());
    }
  }
  input->WriteBack();
  for (CBuffer* output : outputs) output->WriteBack();
  const Pass good{
      kWidth, kHeight, 2, 128, {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}}};
  // Two good passes, then tables that are refused (nothing starts; the set is still handed on).
  Pass tooManyTiles = good, outside = good, tooManyMatrices = good, missingMatrix = good,
       offPicture = good;
  tooManyTiles.tiles = 33;
  outside.tableOffset = 4000;
  tooManyMatrices.matrices = 71;
  tooManyMatrices.band = 32;
  missingMatrix.present = 1;
  offPicture.outputX = 1000;
  const Pass passes[] = {
      good,
      {512, 128, 1, 128, {{1, 0, 16, 0, 1, 8, 0, 0, 1}, {}}},
      tooManyTiles,
      outside,
      tooManyMatrices,
      missingMatrix,
      offPicture,
  };
  CLogger::Print("warp input 0x%llx 0x%llx\n", static_cast<unsigned long long>(BusOf(input, 0)),
                 static_cast<unsigned long long>(BusOf(input, 1)));
  for (unsigned p = 0; p < std::size(passes); ++p) {
    CBuffer* output = outputs[std::min(p, 1u)];
    CLogger::Print("warp output %u 0x%llx 0x%llx\n", p,
                   static_cast<unsigned long long>(BusOf(output, 0)),
                   static_cast<unsigned long long>(BusOf(output, 1)));
    SendSet(*a.in, *a.out, *records, input, output, passes[p], p, "warp");
  }
  Starved(*records, input, outputs[0], good);
  StopAgent(a);
  input->Release();
  for (CBuffer* output : outputs) output->Release();
  delete records;
  delete pictures;
}

}  // namespace engine_test
