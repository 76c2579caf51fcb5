// The frame history's host metadata: stored frames and still passes get a copy of the producer's
// buffer (host_metadata_copy.cpp), and a producer-filled buffer of a live frame is completed.
#include "q6isp/filters/Chronel/CChronel.h"
#include "q6isp/filters/Chronel/host_sections.h"

void CChronel::GenerateHostMetaData(const q6isp::sMetaData& record, CBuffer* destination,
                                    CBuffer* source, const ChChronelDescr& d, bool fresh) {
  chronel::host::GenerateCopy(record, chronel::host::Bytes(destination),
                              chronel::host::Bytes(source), d.historyState, fresh);
}

void CChronel::FillHostMetaData(const q6isp::sMetaData& record, CBuffer* buffer) {
  if (buffer != nullptr) chronel::host::ProducerFill(record, chronel::host::Bytes(buffer));
}
