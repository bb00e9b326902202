#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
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

// No test may read or write a real user's presets or settings: the whole process, and
// every plug-in or app it starts, sees a fresh, empty home folder.
std::string useFreshHomeFolder()
{
    char pattern[] = "/tmp/quorvex-test-home-XXXXXX";

    if (mkdtemp (pattern) == nullptr)
    {
        std::perror ("quorvex tests: no temporary home folder");
        std::exit (2);
    }

    const std::string root (pattern);
    setenv ("HOME", root.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
    setenv ("XDG_DOCUMENTS_DIR", (root + "/Documents").c_str(), 1);
    return root;
}
} // namespace

// One JUCE initialiser for the whole test process: the message manager exists for
// timers, async updates and components, pumped by the tests themselves.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const auto home = useFreshHomeFolder();
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Desktop::getInstance(); // opens the X display
    ignoreXErrors();
    const auto result = RUN_ALL_TESTS();
    juce::File (home).deleteRecursively();
    return result;
}
