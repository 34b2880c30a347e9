// The settings the editor keeps per instance: colour scheme and animation, shared across threads.

#pragma once

#include <atomic>

namespace qfn
{
/** The editor-facing settings of one processor instance. A new instance starts from the process-wide
    settings store (loadEditorSettings); a saved state overrides them; the editor reads and writes
    them on the message thread while a host may save them on its own thread, so each is a relaxed
    atomic and every reader accepts a value one update old.

    The processor carries these as a base, so the editor and the tests reach them under the same
    names as the processor's other shared fields. */
class EditorSettings
{
public:
    /** Index into the process-wide colour scheme registry. */
    std::atomic<int> colourSchemeIndex { 0 };

    /** Whether the editor animates at all. */
    std::atomic<bool> vfxEnabled { true };

    /** The animation rate in Hz: 0 (automatic) or 5..60, as limitVfxFrameHz gives. */
    std::atomic<int> vfxFrameHz { 0 };

    /** The editor's animation rate for a stored value in Hz: 0 (automatic) for 0 and below, else
        5..60. */
    static int limitVfxFrameHz (int hz) noexcept;

    /** Takes the three settings from the process-wide settings store: "themeName" (falling back to
        the index "theme"), "vfxEnabled" and "vfxHz". Needs the colour scheme registry built. Message
        thread. */
    void loadEditorSettings();
};
} // namespace qfn
