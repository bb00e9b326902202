#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
// The one way out of the editor to other programs: the default web browser and the file
// manager. Every launchInDefaultBrowser / openDocument of the editor goes through here.
// Only http and https addresses are opened, and nothing that the system's shell would
// interpret (JUCE hands the address to "/bin/sh -c" on Linux). A Recorder takes the calls
// while it lives; builds whose web settings forbid launching (the tests) launch nothing.
// Message thread only.
class ExternalLauncher
{
public:
    // Opens `url` in the default browser; false when refused or not launched.
    static bool launchInDefaultBrowser (const juce::URL& url);

    // Opens a file or folder with the system's default program; false when refused or not
    // launched. On Linux a path with characters the shell would interpret is refused.
    static bool openDocument (const juce::String& path);

    // An http or https address with a host, made only of characters that URLs use and
    // that a shell leaves alone inside double quotes.
    static bool isSafeWebAddress (const juce::String& address);

    // Records every call instead of launching, for as long as it lives. The newest recorder
    // takes the calls; the one before it takes them again when it is destroyed.
    class Recorder
    {
    public:
        Recorder();
        ~Recorder();

        juce::StringArray openedAddresses;   // addresses that would have gone to the browser
        juce::StringArray openedDocuments;   // paths that would have gone to the file manager
        juce::StringArray refused;           // addresses and paths refused as unsafe

    private:
        Recorder* previous = nullptr;
        JUCE_DECLARE_NON_COPYABLE (Recorder)
    };

private:
    static Recorder* recorder;
};
} // namespace cmn
