#pragma once
// How a job record's waveform is conditioned before it is shown or measured: the low-pass
// cut-off chosen from the settings and the record, the seven-tap smoothing of the records that
// interpolate their peaks, and the revision families that decide both. The wave view and the
// job document's layer times share these rules, each for the record it works on.

#include <cstdint>

#include "core/Data.h"
#include "core/VekWVX.h"

namespace jobwave {

// The cut-off that means "do not filter".
inline constexpr int32_t kNoLpf = -7777;
// The LpfCutoff setting while "Use Custom LPF Cutoff" is not checked.
inline constexpr int32_t kNoCustomLpf = -2;
// The cut-off of a record of an ordinary revision that stores none.
inline constexpr int32_t kDefaultLpf = 175;

// A record's revision read as an integer (truncated); INT32_MIN when it has none.
int32_t RevisionNumber(float revision);
// Records with location variables and per-layer thickness ratios.
bool IsLocationRevision(int32_t revision);
// Records that get peak interpolation and the seven-tap smoothing instead of the low-pass filter.
bool IsInterpolationRevision(int32_t revision);

// The LpfCutoff setting as the waveform-control options expose it; kNoCustomLpf before the
// settings exist.
int32_t LpfSetting();

// The low-pass cut-off, in MHz, for a record: the custom setting, else the record's own (175
// for an ordinary record that stores none). Records of the interpolating family get it as it
// is; for the others it must lie above 0 and below half the wave's sampling rate, else kNoLpf.
int32_t EffectiveLpfCutoff(int32_t lpfSetting, const VekWVX::Record& record);

enum class Conditioning { None, Smooth, LowPass };
struct FilterDecision {
    Conditioning conditioning = Conditioning::None;
    int32_t cutoff = kNoLpf;  // as EffectiveLpfCutoff chose it
};

// Smoothing for the interpolating family while no custom cut-off is set, the low-pass filter at
// the cut-off otherwise, nothing when the cut-off is not above 0.
FilterDecision DecideFilter(int32_t lpfSetting, const VekWVX::Record& record);

// The record's waveform as doubles with the same interval, conditioned as decided; an empty
// array when the record has no waveform.
RefPtr<Data<double>> ConditionedWave(const VekWVX::Record& record, const FilterDecision& decision);

}  // namespace jobwave
