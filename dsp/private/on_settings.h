// The operations of dsp.h that change settings, on a record of settings and
// a block of the caller's: the commands pass the global ones, the waterfall
// the copy it works on (so that a stopped run leaves the data as they were).
#pragma once

#include "dsp/blocks.h"

struct ScaledSamples;
// An unwindowed gate takes its samples from `scaled` when given (the time
// samples times the gain of s, worked out by scale_samples).
void gate_into(MeasurementSettings& s, ComplexBlock& f, int marker1, int marker2,
               const ScaledSamples* scaled = nullptr);
// Magnitudes cached up to cached_top_bin (the whole cache by default).
void gated_fft(MeasurementSettings& s, ComplexBlock& f, int first, int last,
               const ScaledSamples* scaled = nullptr, int cached_top_bin = kMaxPoints / 2);
void scale_samples(const MeasurementSettings& s, ScaledSamples& scaled);
void update_magnitude_cache(MeasurementSettings& s, ComplexBlock& block);
// The same with the cache of bins 1 .. last_bin alone.
void update_magnitude_cache(MeasurementSettings& s, ComplexBlock& block, int last_bin);
void apply_cal(MeasurementSettings& s, ComplexBlock& f, const ComplexBlock& c);
void apply_mic_correction(MeasurementSettings& s, ComplexBlock& f);
void update_spl_offset(MeasurementSettings& s);
