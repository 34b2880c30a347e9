#pragma once

#include <array>

namespace qfn
{
/** The second-order sections of Butterworth low- and high-pass cascades, shared by every filter
    that builds one and by the display that draws its response. A cascade of order 2n has n
    sections with Q_k = 1 / (2 cos theta_k), theta_k = (2k - 1) pi / 4n, listed in ascending Q: the
    last section is the sharpest, the one a resonance control scales (relative to butterworthQ).
    The damping of a section is 1 / Q. */
inline constexpr float butterworthQ = 0.70710677f; // order 2: 1 / sqrt (2)
inline constexpr std::array<float, 2> butterworthFourthOrderQ { 0.5411961f, 1.3065629f };
inline constexpr std::array<float, 4> butterworthEighthOrderQ { 0.5097956f, 0.6013449f, 0.8999762f, 2.5629156f };
} // namespace qfn
