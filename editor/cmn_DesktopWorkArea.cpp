// The framework's X11 declarations (its window system and the Xlib entry points it loads)
// are in its public header only on request, which must come before any of its headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "cmn_DesktopWorkArea.h"

#include <cstring>
#include <vector>

namespace cmn
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
using juce::X11Symbols;
using juce::XWindowSystem;
namespace XUtilities = juce::XWindowSystemUtilities;

// The X connection the framework's windows use, or none before any window or without a
// display.
::Display* getFrameworkDisplay()
{
    auto* windowSystem = XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

// The 32-bit cardinals of a property of the default screen's root window; empty when the
// property is missing or of another kind. More than a few hundred desktops are not read.
std::vector<long> readRootCardinals (::Display* display, const char* name)
{
    constexpr long maxCardinals = 4 * 256;
    const auto atom = XUtilities::Atoms::getIfExists (display, name);

    if (atom == None)
        return {};

    auto* x = X11Symbols::getInstance();
    const XUtilities::ScopedXLock lock;
    const auto root = x->xRootWindow (display, x->xDefaultScreen (display));
    const XUtilities::GetXProperty property (display, root, atom, 0, maxCardinals, false, XA_CARDINAL);

    if (! property.success || property.actualType != XA_CARDINAL || property.actualFormat != 32)
        return {};

    // Xlib hands 32-bit items over as longs.
    std::vector<long> values (property.numItems);
    std::memcpy (values.data(), property.data, values.size() * sizeof (long));
    return values;
}

// The current virtual desktop's work area in physical pixels; empty when none is published.
juce::Rectangle<int> readPublishedWorkArea()
{
    auto* display = getFrameworkDisplay();

    if (display == nullptr)
        return {};

    const auto workAreas = readRootCardinals (display, "_NET_WORKAREA");
    const auto numDesktops = workAreas.size() / 4;

    if (numDesktops == 0)
        return {};

    const auto current = readRootCardinals (display, "_NET_CURRENT_DESKTOP");
    auto desktop = current.empty() ? 0ul : (unsigned long) current.front();

    if (desktop >= numDesktops)
        desktop = 0;

    const auto* area = workAreas.data() + 4 * desktop;
    const auto limit = [] (long value) { return (int) juce::jlimit (-65535l, 65535l, value); };
    return { limit (area[0]), limit (area[1]), limit (area[2]), limit (area[3]) };
}
#endif
} // namespace

juce::Rectangle<int> getDesktopWorkArea (const juce::Displays::Display& display)
{
   #if JUCE_LINUX || JUCE_BSD
    const auto published = readPublishedWorkArea();

    if (! published.isEmpty())
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        const auto onDisplay = published.getIntersection (displays.logicalToPhysical (display.userArea, &display));

        if (! onDisplay.isEmpty())
            return displays.physicalToLogical (onDisplay, &display).getIntersection (display.userArea);
    }
   #endif

    return display.userArea;
}

juce::Rectangle<int> getDesktopWorkAreaFor (const juce::Component& component)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = component.getPeer() != nullptr ? displays.getDisplayForRect (component.getScreenBounds())
                                                          : displays.getPrimaryDisplay();
    return display != nullptr ? getDesktopWorkArea (*display) : juce::Rectangle<int>();
}

void publishWindowSizeLimits (juce::Component& window, juce::Point<int> minimumSize, juce::Point<int> maximumSize)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* peer = juce::ComponentPeer::getPeerFor (&window);
    auto* display = getFrameworkDisplay();

    if (peer == nullptr || &peer->getComponent() != &window || display == nullptr)
        return;

    auto* x = X11Symbols::getInstance();
    auto* hints = x->xAllocSizeHints();

    if (hints == nullptr)
        return;

    // What the framework writes on each move and resize (the position and size it chose),
    // with the limits added, scaled as the framework scales its own limits.
    const auto bounds = juce::Desktop::getInstance().getDisplays().logicalToPhysical (peer->getBounds());
    const auto scale = peer->getPlatformScaleFactor();
    const auto physical = [scale] (int size) { return juce::jmax (1, (int) (scale * size)); };

    hints->flags = USPosition | USSize | PMinSize | PMaxSize;
    hints->x = bounds.getX();
    hints->y = bounds.getY();
    hints->width = bounds.getWidth();
    hints->height = bounds.getHeight();
    hints->min_width = physical (minimumSize.x);
    hints->min_height = physical (minimumSize.y);
    hints->max_width = juce::jmax (hints->min_width, physical (maximumSize.x));
    hints->max_height = juce::jmax (hints->min_height, physical (maximumSize.y));

    {
        const XUtilities::ScopedXLock lock;
        x->xSetWMNormalHints (display, (::Window) peer->getNativeHandle(), hints);
        x->xFlush (display);
    }

    x->xFree (hints);
   #else
    juce::ignoreUnused (window, minimumSize, maximumSize);
   #endif
}
} // namespace cmn
