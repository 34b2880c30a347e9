#pragma once

#include <cfloat>
#include <cmath>

namespace qfn
{
/** A value that travels to its target in a straight line over a fixed number of steps.

    Used for every parameter and coefficient that must not jump. The length is set in whole steps
    (floor (seconds * rate)); with a length of 0 a new target takes effect at once. A new target that
    equals the present one within float tolerance changes nothing, so re-sending an unchanged value
    every block never restarts a ramp. The last step lands exactly on the target. */
class LinearRamp
{
public:
    /** Sets the length to floor (rampSeconds * sampleRate) steps and jumps to the target. */
    void reset (double sampleRate, double rampSeconds) noexcept
    {
        reset (sampleRate > 0.0 && rampSeconds > 0.0 ? (int) std::floor (rampSeconds * sampleRate) : 0);
    }

    /** Sets the length in steps (0 = no ramp) and jumps to the target. */
    void reset (int numSteps) noexcept
    {
        stepsToTarget = numSteps > 0 ? numSteps : 0;
        setCurrentAndTargetValue (target);
    }

    void setCurrentAndTargetValue (float newValue) noexcept
    {
        target = current = newValue;
        countdown = 0;
    }

    void setTargetValue (float newTarget) noexcept
    {
        if (approximatelyEqual (newTarget, target))
            return;

        if (stepsToTarget <= 0)
        {
            setCurrentAndTargetValue (newTarget);
            return;
        }

        target = newTarget;
        countdown = stepsToTarget;
        step = (target - current) / (float) countdown;
    }

    /** Advances one step and returns the new value (the target once no ramp runs). */
    float getNextValue() noexcept
    {
        if (countdown <= 0)
            return target;

        --countdown;
        current = countdown > 0 ? current + step : target;
        return current;
    }

    /** Advances numSteps at once: lands on the target when that reaches the end of the ramp. */
    float skip (int numSteps) noexcept
    {
        if (numSteps <= 0)
            return current;

        if (numSteps >= countdown)
        {
            setCurrentAndTargetValue (target);
            return target;
        }

        current += step * (float) numSteps;
        countdown -= numSteps;
        return current;
    }

    bool isSmoothing() const noexcept { return countdown > 0; }
    float getCurrentValue() const noexcept { return current; }
    float getTargetValue() const noexcept { return target; }
    int getRampLengthInSteps() const noexcept { return stepsToTarget; }
    int getRemainingSteps() const noexcept { return countdown; }

    /** Equal within float tolerance: |a - b| <= FLT_MIN, or <= FLT_EPSILON * max (|a|, |b|).
        A non-finite value equals only itself. */
    static bool approximatelyEqual (float a, float b) noexcept
    {
        if (! (std::isfinite (a) && std::isfinite (b)))
            return a == b;

        const auto difference = std::abs (a - b);
        return difference <= FLT_MIN || difference <= FLT_EPSILON * std::fmax (std::abs (a), std::abs (b));
    }

private:
    float current = 0.0f, target = 0.0f, step = 0.0f;
    int countdown = 0, stepsToTarget = 0;
};
} // namespace qfn
