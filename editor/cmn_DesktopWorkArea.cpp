// The framework's X11 declarations (its window system and the Xlib entry points it loads)
// are in its public header only on request, which must come before any of its headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "cmn_DesktopWorkArea.h"

#include <cstring>
#include <functional>
#include <utility>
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

#if JUCE_LINUX || JUCE_BSD
// A connection of its own to the framework's X server on which it hears of every write of
// one window's normal size hints. It is read on the message thread, where the framework
// writes the hints, so the owner's answer comes after each write has been sent.
class WindowSizeLimits::HintsWatch
{
public:
    explicit HintsWatch (std::function<void()> hintsWrittenToUse)
        : hintsWritten (std::move (hintsWrittenToUse))
    {
        auto* frameworkDisplay = getFrameworkDisplay();

        if (frameworkDisplay == nullptr)
            return;

        auto* x = X11Symbols::getInstance();
        display = x->xOpenDisplay (DisplayString (frameworkDisplay));

        if (display != nullptr)
            juce::LinuxEventLoop::registerFdCallback (x->xConnectionNumber (display), [this] (int) { readEvents(); });
    }

    ~HintsWatch()
    {
        if (display == nullptr)
            return;

        auto* x = X11Symbols::getInstance();
        juce::LinuxEventLoop::unregisterFdCallback (x->xConnectionNumber (display));
        x->xCloseDisplay (display);
    }

    // Watches `window` from now on (a new native window of the same component replaces the
    // old one, which has gone with its events).
    void follow (::Window window)
    {
        if (display == nullptr || window == watched)
            return;

        watched = window;
        auto* x = X11Symbols::getInstance();
        x->xSelectInput (display, watched, PropertyChangeMask);
        x->xFlush (display);
    }

private:
    void readEvents()
    {
        auto* x = X11Symbols::getInstance();
        auto written = false;

        // This connection makes no round trips, so every event it has read is taken here.
        while (x->xPending (display) > 0)
        {
            XEvent event;
            x->xNextEvent (display, &event);
            written = written || (event.type == PropertyNotify && event.xproperty.window == watched
                                  && event.xproperty.atom == XA_WM_NORMAL_HINTS);
        }

        if (written)
            hintsWritten();
    }

    std::function<void()> hintsWritten;
    ::Display* display = nullptr;
    ::Window watched = None;
};
#else
class WindowSizeLimits::HintsWatch
{
};
#endif

WindowSizeLimits::WindowSizeLimits (juce::Component& windowToUse)
    : window (windowToUse)
{
   #if JUCE_LINUX || JUCE_BSD
    watch = std::make_unique<HintsWatch> ([this] { tell(); });
   #endif
}

WindowSizeLimits::~WindowSizeLimits() = default;

void WindowSizeLimits::set (juce::Point<int> minimumSize, juce::Point<int> maximumSize)
{
    minimum = minimumSize;
    maximum = maximumSize;
    tell();
}

void WindowSizeLimits::tell()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* peer = juce::ComponentPeer::getPeerFor (&window);
    auto* display = getFrameworkDisplay();

    if (peer == nullptr || &peer->getComponent() != &window || display == nullptr || minimum == juce::Point<int>())
        return;

    const auto nativeWindow = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    watch->follow (nativeWindow);

    // The hints as stored (flags, x, y, width, height, minimum, maximum, and what follows),
    // with the limits scaled as the framework scales its own.
    enum { flags, minWidth = 5, minHeight, maxWidth, maxHeight, numHintFields = 18 };
    long hints[numHintFields] {};
    const auto scale = peer->getPlatformScaleFactor();
    const auto physical = [scale] (int size) { return (long) juce::jmax (1, (int) (scale * size)); };
    const auto wantedMinWidth = physical (minimum.x), wantedMinHeight = physical (minimum.y);
    const auto wantedMaxWidth = juce::jmax (wantedMinWidth, physical (maximum.x));
    const auto wantedMaxHeight = juce::jmax (wantedMinHeight, physical (maximum.y));

    auto* x = X11Symbols::getInstance();
    const XUtilities::ScopedXLock lock;

    {
        const XUtilities::GetXProperty stored (display, nativeWindow, XA_WM_NORMAL_HINTS, 0, numHintFields, false, XA_WM_SIZE_HINTS);

        if (stored.success && stored.actualType == XA_WM_SIZE_HINTS && stored.actualFormat == 32)
            std::memcpy (hints, stored.data, juce::jmin ((size_t) stored.numItems, (size_t) numHintFields) * sizeof (long));
    }

    if ((hints[flags] & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize) && hints[minWidth] == wantedMinWidth
        && hints[minHeight] == wantedMinHeight && hints[maxWidth] == wantedMaxWidth && hints[maxHeight] == wantedMaxHeight)
        return;

    hints[flags] |= PMinSize | PMaxSize;
    hints[minWidth] = wantedMinWidth;
    hints[minHeight] = wantedMinHeight;
    hints[maxWidth] = wantedMaxWidth;
    hints[maxHeight] = wantedMaxHeight;

    // What XSetWMNormalHints stores; the framework's connection keeps it in order with the
    // framework's own writes.
    x->xChangeProperty (display, nativeWindow, XA_WM_NORMAL_HINTS, XA_WM_SIZE_HINTS, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*> (hints), numHintFields);
    x->xFlush (display);
   #endif
}
} // namespace cmn
