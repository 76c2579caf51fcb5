#include <map>
#include <string>

#include <gtest/gtest.h>

#include "cendro2/dpb/CFrameType.h"

namespace cendro {
namespace {

struct Pattern {
  std::string types, temporal_ids, layers;
};

/// `source` has a letter for each period of a 30 Hz camera: '.' a frame, ' ' none, 'k' a frame
/// forced to be a key frame, 'i' one forced to be an IDR. In the answer 'D' is an IDR and 'R' a
/// reference B.
Pattern Decide(const sCFrameTypeInitParams& settings, std::string_view source) {
  const std::map<FrameType, char> kLetters = {{FrameType::kIdr, 'D'},
                                              {FrameType::kI, 'I'},
                                              {FrameType::kP, 'P'},
                                              {FrameType::kB, 'B'},
                                              {FrameType::kReferenceB, 'R'}};
  CFrameType decider;
  decider.init(settings);
  Pattern pattern;
  RCFrameInfo frame{.timeScale = 600};
  for (const char period : source) {
    frame.pts += 20;
    if (period == ' ') continue;
    frame.forceKind = period == '.'   ? ForceKind::kNone
                      : period == 'k' ? ForceKind::kKeyFrame
                                      : ForceKind::kIdr;
    const FrameDecision decision = decider.FrameType(frame);
    pattern.types += kLetters.at(decision.type);
    pattern.temporal_ids += std::to_string(decision.temporalId);
    pattern.layers += std::to_string(decision.layer);
    ++frame.frameNumber;
  }
  return pattern;
}

TEST(FrameType, FlatPatterns) {
  const struct {
    sCFrameTypeInitParams settings;
    const char* source;
    const char* types;
  } kCases[] = {
      {{.keyFramePeriod = 4}, ".........", "DPPPDPPPD"},
      {{.keyFramePeriod = 99}, "..k..i.", "DPIPPDP"},
      {{.keyFramePeriod = 5, .lowDelay = 1}, "........", "DPBBBDPB"},
      // A late IDR does not move the cadence.
      {{.keyFramePeriod = 8, .numBFrames = 2, .closedGop = true},
       "..................",
       "DBBPBBPBBPDBBPBBPD"},
      // A tenth of a second, whatever the number of frames in it.
      {{.maxKeyFrameIntervalDuration = 1000, .keyFramePeriod = 99, .closedGop = true},
       ".... ...",
       "DPPDPDP"},
  };
  for (const auto& test : kCases) EXPECT_EQ(Decide(test.settings, test.source).types, test.types);
}

TEST(FrameType, HierarchyByTimeKeepsItsLayersAcrossAGap) {
  const sCFrameTypeInitParams settings{.keyFramePeriod = 99,
                                       .closedGop = true,
                                       .hierarchyLevels = 2,
                                       .expectedFrameRate = 30,
                                       .hierarchicalMode = HIERARCHICAL_MODE::kPyramidB};
  const Pattern whole = Decide(settings, ".........");
  EXPECT_EQ(whole.types, "DBRBPBRBP");
  EXPECT_EQ(whole.temporal_ids, "021202120");
  EXPECT_EQ(whole.layers, "032313230");

  const Pattern without_anchor = Decide(settings, ".... ....");
  EXPECT_EQ(without_anchor.types, "DBRBPRBP");
  EXPECT_EQ(without_anchor.layers, "03231230");
}

TEST(FrameType, HierarchyByCountClosesItsGroupBeforeAnIdr) {
  const Pattern pattern = Decide({.keyFramePeriod = 11,
                                  .closedGop = true,
                                  .hierarchyLevels = 2,
                                  .hierarchicalMode = HIERARCHICAL_MODE::kPyramidB},
                                 ".............");
  EXPECT_EQ(pattern.types, "DBRBPBRBPBPDB");
  EXPECT_EQ(pattern.temporal_ids.substr(0, 9), "022212221");
  EXPECT_EQ(pattern.layers.substr(0, 9), "032313231");
}

}  // namespace
}  // namespace cendro
