#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
// A bare Xvfb has no window manager: a real desktop window must not end the test process.
TEST (TestHarness, DesktopWindowSurvivesWithoutWindowManager)
{
    juce::Component c;
    c.setSize (100, 100);
    c.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    c.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_FALSE (c.getPeer()->isMinimised());
}
