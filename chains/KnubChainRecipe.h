#pragma once

#include "chains/ChainModuleSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qfn
{
/** The knub chain's fixed sound design: writes every hidden parameter of its fifteen modules that the
    design sets (utility, both equalisers, the overdrive, the drum busses, the multiband modules, the
    saturators and the chorus); the others keep their layout defaults. Every write follows
    setParameterPlain. Message thread, or the host's thread during a state restore. The knob-driven
    parameters receive the design's values here and the knob's at the next block once the chain's
    detector is re-armed. */
void loadKnubChainRecipe (juce::AudioProcessorValueTreeState& tree);

/** The design records of the chain's two equalisers ("r1_eq0_" and "r2_eq0_"), which the KNUB mapping
    scales band by band. */
extern const EqSettings knubFirstEqRecipe;
extern const EqSettings knubSecondEqRecipe;
} // namespace qfn
