#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

namespace
{
// JUCE installs its forgiving X error handlers only inside a JUCEApplication. A test
// process has none, so Xlib's default handler would end the process on the first
// harmless error (e.g. a window-manager atom that a bare Xvfb does not have). Install
// one that ignores errors, as the stand-alone app does.
void ignoreXErrors()
{
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto* setHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}
} // namespace

// One JUCE initialiser for the whole test process: the message manager exists for
// timers, async updates and components, pumped by the tests themselves.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Desktop::getInstance(); // opens the X display
    ignoreXErrors();
    return RUN_ALL_TESTS();
}
