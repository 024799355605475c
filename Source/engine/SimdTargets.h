#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorlund::simd
{

// The vector instruction sets the engine's kernels were built for that this
// processor runs, best first, as Highway's target bits, and their names. The
// last is always the plain scalar code.
std::vector<std::int64_t> availableTargets();
std::string targetName (std::int64_t target);

// Whether the target rounds every multiply and every add as the scalar code
// does (it has no fused multiply-add), so that its samples equal the scalar
// code's exactly.
bool roundsAsScalarCode (std::int64_t target);

// The one the kernels are dispatched to now, asked of the kernels themselves.
std::int64_t currentTarget();

// Detects the processor's targets and picks the kernels' now, so that the
// first call from the audio thread finds them chosen. Called when preparing.
void chooseTargetNow();

// For tests and benchmarks: makes the kernels use `target` (one of
// availableTargets()) until allowAllTargets(). Not for the audio thread.
void forceTarget (std::int64_t target);
void allowAllTargets();

} // namespace vorlund::simd
