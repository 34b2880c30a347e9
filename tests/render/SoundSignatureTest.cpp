#include <gtest/gtest.h>

#include "render/SoundSignature.h"

#include <string>

namespace qfn::test
{
// Found by argument-dependent lookup.
void PrintTo (const SoundSignature::Case& c, std::ostream* out)
{
    *out << c.name;
}
} // namespace qfn::test

namespace
{
using qfn::test::SoundSignature;

const SoundSignature::Table& referenceTable()
{
    static const auto table = SoundSignature::readTable (juce::File (KNUB_SOUND_SIGNATURE_TABLE).loadFileAsString());
    return table;
}

class SoundSignatureTest : public ::testing::TestWithParam<SoundSignature::Case>
{
};

std::string signatureCaseName (const ::testing::TestParamInfo<SoundSignature::Case>& info)
{
    return juce::String (info.param.name).retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789").toStdString();
}
} // namespace

// The sound of the whole effect, held to the committed reference: every octave band, the mid and
// side energies and the peaks of each case on noise and on drums. A change that is meant to change
// the sound regenerates the table with the KnubSignature program, and the diff shows what moved.
TEST_P (SoundSignatureTest, MatchesTheReferenceTable)
{
    const auto& c = GetParam();
    const auto figureNames = SoundSignature::figureNames();
    for (const auto& signalName : SoundSignature::signalNames())
    {
        const auto row = referenceTable().find ({ c.name, signalName });
        ASSERT_NE (row, referenceTable().end()) << "no reference for " << c.name << " on " << signalName
                                                << " in " << KNUB_SOUND_SIGNATURE_TABLE;
        const auto measured = SoundSignature::measure (c, signalName);
        ASSERT_EQ (measured.size(), row->second.size());
        for (size_t i = 0; i < measured.size(); ++i)
        {
            const auto tolerance = SoundSignature::isPeak ((int) i) ? SoundSignature::peakToleranceDb : SoundSignature::levelToleranceDb;
            EXPECT_NEAR (measured[i], row->second[i], tolerance) << signalName << ", " << figureNames[(int) i] << " (dB)";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EveryCase, SoundSignatureTest, ::testing::ValuesIn (SoundSignature::cases()), signatureCaseName);
