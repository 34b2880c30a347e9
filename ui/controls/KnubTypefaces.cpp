// The embedded typefaces, built once and shared while an editor holds them, and the fonts made from them.

#include "ui/controls/KnubTypefaces.h"

#include <BinaryData.h>

namespace qfn
{
namespace
{
/** A typeface from font-file bytes, or null when the bytes hold no usable face (the platform then
    still returns an object, but one without a name). */
juce::Typeface::Ptr typefaceFrom (const char* data, int size)
{
    auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    return face != nullptr && face->getName().isNotEmpty() ? face : nullptr;
}

constexpr float titleFaceScale = 1.06f; // the title face's caps sit low in its em box
constexpr float uiKerning = 0.08f;
} // namespace

std::shared_ptr<KnubTypefaces> KnubTypefaces::get()
{
    static juce::SpinLock lock;
    static std::weak_ptr<KnubTypefaces> current;

    const juce::SpinLock::ScopedLockType scoped (lock); // held while a new record is built too

    if (auto live = current.lock())
        return live;

    auto record = std::make_shared<KnubTypefaces>();
    record->title = typefaceFrom (KnubBinary::KNUBSlimmerRegular_ttf, KnubBinary::KNUBSlimmerRegular_ttfSize);
    record->ui = typefaceFrom (KnubBinary::SpaceGroteskBold_ttf, KnubBinary::SpaceGroteskBold_ttfSize);
    record->mono = typefaceFrom (KnubBinary::JetBrainsMonoBold_ttf, KnubBinary::JetBrainsMonoBold_ttfSize);
    record->brand = typefaceFrom (KnubBinary::BagelFatOneQuillfern_ttf, KnubBinary::BagelFatOneQuillfern_ttfSize);
    current = record;
    return record;
}

juce::Font makeTypefaceFont (juce::Typeface::Ptr face, float height, const char* fallbackName, int styleFlags)
{
    if (face != nullptr)
        return juce::Font (face).withHeight (height);

    return juce::Font (juce::String (fallbackName), height, styleFlags);
}

juce::Font getTitleFont (float height)
{
    return makeTypefaceFont (KnubTypefaces::get()->title, height * titleFaceScale, "Impact", juce::Font::bold);
}

juce::Font getUiFont (float height, bool bold)
{
    auto font = makeTypefaceFont (KnubTypefaces::get()->ui, height, "Arial", bold ? juce::Font::bold : juce::Font::plain);
    font.setExtraKerningFactor (uiKerning);
    return font;
}

juce::Font getUiFontBold (float height)
{
    return getUiFont (height, true);
}
} // namespace qfn
