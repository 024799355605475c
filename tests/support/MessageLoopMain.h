#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <thread>

// For test programs and hosts whose main thread runs JUCE's message loop, as
// a host's does. Header-only, so that programs of either JUCE configuration
// (the product's, or the test hosts' with plug-in hosting) use it.
namespace vorlund::test
{

// Marks the process as an application: JUCE then installs its X error
// handler, which ignores errors as desktop hosts do, instead of Xlib's
// default, which ends the process on any error (a window property set before
// a window manager runs, a plug-in window that has gone), and its web view
// starts its browser child by running this executable again.
inline void runAsAnApplication()
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
}

// Runs the work (the tests, a benchmark) on a thread of its own while this
// thread runs JUCE's message loop, so that editors, timers and web-view
// events run while the work waits for them; the work's result. JUCE must be
// initialised.
inline int runBesideTheMessageLoop (const std::function<int()>& work)
{
    int result = 1;
    std::thread worker (
        [&result, &work]
        {
            result = work();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });
    juce::MessageManager::getInstance()->runDispatchLoop();
    worker.join();
    return result;
}

} // namespace vorlund::test
