// What the tone and shading package's maker made and its steps use: the lens-shading and
// tone-curve filters of the graph's channel, the pipes the harness plays algorithm control on,
// and the pools of the frames it sends.
#pragma once

class CBuffer;
class CBufferPool;
class CLSC2;
class CPipe;
class CToneCurve;
class CDepthHistProc;
class FOD;

namespace ts {

struct Wiring {
  CLSC2* lsc = nullptr;
  CPipe* lscFrames = nullptr;  ///< Input 0: frame metadata and the returned record.
  CPipe* lscStatistics = nullptr;
  CPipe* lscOut = nullptr;
  CToneCurve* tone = nullptr;
  CPipe* toneFrames = nullptr;
  CPipe* toneOut[2] = {};
  CDepthHistProc* depth = nullptr;
  FOD* fod = nullptr;
  CPipe* fodFrames = nullptr;  ///< Filter channel 0's input.
  CPipe* fodOut = nullptr;
  CBufferPool* metadata = nullptr;        ///< sMetaData records.
  CBufferPool* statistics = nullptr;      ///< Histograms.
  CBufferPool* host = nullptr;            ///< Host metadata records.
  CBufferPool* cellStatistics = nullptr;  ///< Front-end cell statistics.
};

Wiring& wiring();

}  // namespace ts
