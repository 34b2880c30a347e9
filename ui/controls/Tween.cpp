// The Tween record: its easing curves and its steps on its owner's clock.

#include "ui/controls/Tween.h"

#include <algorithm>

namespace qfn
{
float fastSine (float x) noexcept
{
    // Odd polynomial around the half period: sin (2 pi x) = sin (2 pi y) with y = 0.5 - x. The factor
    // y (0.25 - y^2) puts exact zeros at y = 0 and +-0.5; the remaining even polynomial in q = y^2
    // fits the rest of the curve.
    const auto y = 0.5f - x;
    const auto q = y * y;
    return y * (0.25f - q) * (25.13273f - 64.83467f * q + q * q * (67.04365f - 38.1212f * q + 12.228473f * q * q));
}

float easedFraction (TweenEasing kind, float s) noexcept
{
    constexpr float overshoot = 1.70158f;              // the classic "back" overshoot of about 10 %
    constexpr float overshootCubic = overshoot + 1.0f; // 2.70158

    switch (kind)
    {
        case TweenEasing::sineIn:     return 1.0f - fastSine ((1.0f - s) * 0.25f);
        case TweenEasing::sineOut:    return fastSine (s * 0.25f);
        case TweenEasing::sineInOut:  return 0.5f * fastSine (0.5f * s - 0.25f) + 0.5f;
        case TweenEasing::cubicOut:   { const auto r = 1.0f - s; return 1.0f - r * r * r; }
        case TweenEasing::quarticOut: { const auto r = 1.0f - s; return 1.0f - r * r * r * r; }
        case TweenEasing::backOut:    { const auto u = s - 1.0f; return 1.0f + overshootCubic * u * u * u + overshoot * u * u; }
        case TweenEasing::backIn:     return overshootCubic * s * s * s - overshoot * s * s;
        case TweenEasing::linear:
        default:                      return s;
    }
}

void Tween::start (bool runForward, bool snap, std::int64_t nowMs) noexcept
{
    forward = runForward;
    lastUpdateMs = nowMs;

    if (snap)
        progress = forward ? 1.0f : 0.0f;
}

float Tween::advance (std::int64_t nowMs) noexcept
{
    const auto elapsedMs = (float) (nowMs - lastUpdateMs);
    const auto step = durationMs > 0 ? elapsedMs / (float) durationMs : 1.0f;
    lastUpdateMs = nowMs;

    // Clamped on both sides, so an owner that set lastUpdateMs ahead of the clock cannot push the
    // progress out of 0..1.
    progress = std::clamp (forward ? progress + step : progress - step, 0.0f, 1.0f);
    return getValue();
}

float Tween::getValue() const noexcept
{
    if (progress <= 0.0f)
        return from;

    const auto s = forward ? progress : 1.0f - progress;
    const auto start = forward ? from : to;
    const auto end = forward ? to : from;
    const auto kind = forward ? easeForward : easeBackward;
    return start + easedFraction (kind, s) * (end - start);
}
} // namespace qfn
