#pragma once

#include <cstdlib>

namespace qfn::test
{
/** True when an X display is set. Global mouse listeners, focus and desktop windows talk to it and
    crash without one, so tests using them skip themselves:
    `if (! qfn::test::hasDisplay()) GTEST_SKIP() << "needs a display (xvfb-run)";`
    tools/test.sh runs every test under a virtual display. */
inline bool hasDisplay()
{
    const auto* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != '\0';
}
} // namespace qfn::test
