#pragma once

#include "processor/ButterworthSections.h"

#include <cmath>

/** Figures the EQ curve's model, interaction and painting share: the axes (20 Hz .. 20 kHz on a log
    scale, 18 dB over the half-height less 6 pixels) and the values absent parameters read as. */
namespace qfn::eqcurve
{
inline constexpr float lowestHz = 20.0f;
inline constexpr float highestHz = 20000.0f;
inline const float logLowest = std::log10 (lowestHz);
inline const float logSpan = std::log10 (highestHz) - std::log10 (lowestHz);
inline constexpr float levelSpanDb = 18.0f;
inline constexpr float levelMarginPx = 6.0f;

inline constexpr float butterworthQ = qfn::butterworthQ;
inline constexpr float fallbackHighPassHz = 20.0f;
inline constexpr float fallbackLowPassHz = 20000.0f;
inline constexpr float fallbackResonance = butterworthQ;
inline constexpr float fallbackShelfDb = -6.0f;
inline constexpr float fallbackBellHz = 1000.0f;
inline constexpr float fallbackBellDb = 0.0f;
inline constexpr float fallbackBellQ = 0.9f;
inline constexpr float fallbackMix = 100.0f;
} // namespace qfn::eqcurve
