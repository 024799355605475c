#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace vorlund::test
{

// The rate the tests' signals and programmes are made at, unless a case says otherwise.
inline constexpr double testRate = 48000.0;

// The level of silence, and of a figure that has nothing to measure yet.
inline constexpr double minusInf = -std::numeric_limits<double>::infinity();

// A signal: the value of channel c at sample index i (from the start of the run).
using Signal = std::function<float (int channel, std::int64_t index)>;

// Signals. Amplitudes are linear peak values.
Signal sine (double sampleRate, double frequency, double amplitude, double phaseRadians = 0.0);
Signal silence();
// Independent on each channel when the run has two channels.
Signal whiteNoise (double sampleRate, double seconds, double amplitude, unsigned seed, int numChannels = 2);
Signal pinkNoise (double sampleRate, double seconds, double amplitude, unsigned seed, int numChannels = 2);
// White noise through a 4th-order Butterworth low-pass at cutoff Hz: a
// band-limited noise for true-peak comparisons.
Signal bandLimitedNoise (double sampleRate, double seconds, double amplitude, double cutoff, unsigned seed,
                         int numChannels = 2);
// The signal with a raised-cosine fade-in, so that it starts band-limited.
Signal fadedIn (double sampleRate, double seconds, Signal signal);
// Left only, right silent.
Signal leftOnly (Signal signal);
// A tone whose level steps through segments of (seconds, dBFS); -inf dBFS (or
// anything below -300) is silence.
struct Segment
{
    double seconds;
    double dbfs;
};
Signal toneSegments (double sampleRate, double frequency, std::vector<Segment> segments);
// The signal scaled by a gain that steps through the segments (dB relative).
Signal gainSegments (double sampleRate, Signal signal, std::vector<Segment> segments);
std::int64_t samplesIn (double sampleRate, const std::vector<Segment>& segments);

// Inputs that the vector kernels must take as the scalar code does, for
// tests that run every target against it: pink noise clipped to full scale,
// one-sample impulses every `spacing` samples (later in each channel),
// denormal samples with NaN and infinities among them, and finite samples so
// large that doubling them in a filter overflows.
Signal clippedPinkNoise (double sampleRate, double seconds, double amplitude, unsigned seed, int numChannels);
Signal impulses (int spacing, int channelOffset);
Signal denormalsAndNonFinite();
Signal nearTheFloatLimit();

inline double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

} // namespace vorlund::test
