// The stand-alone application: one window holding the plug-in's editor, run on our own
// plug-in holder (the Standalone target is built with JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP,
// so JUCE asks this file for its application object).

#include "cmn_PluginLookAndFeel.h"
#include "cmn_StndlPluginMainWnd.h"
#include "cmn_StndlPluginHolder.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace cmn
{
namespace
{
class StndlPluginApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #endif
        appProperties.setStorageParameters (options);

        juce::LookAndFeel::setDefaultLookAndFeel (&getAppLookAndFeel());

        holder = std::make_unique<StndlPluginHolder> (StndlPluginHolder::createStandaloneProcessor(),
                                                      appProperties.getUserSettings());
        mainWindow = std::make_unique<StndlPluginMainWnd> (*holder);
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        mainWindow.reset();
        holder.reset();
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        // Open dialogs end first; the quit is asked again once they have gone.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
            return;
        }

        quit();
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<StndlPluginHolder> holder;
    std::unique_ptr<StndlPluginMainWnd> mainWindow;
};
} // namespace
} // namespace cmn

juce::JUCEApplicationBase* juce_CreateApplication();

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new cmn::StndlPluginApp();
}
