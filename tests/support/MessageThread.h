#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

// Helpers for tests that run on their own thread while the message thread runs
// JUCE's loop.
namespace vorlund::test
{

// Runs fn on the message thread and returns its result.
template <typename Fn>
auto onMessageThread (Fn&& fn)
{
    std::packaged_task<decltype (fn())()> task (std::forward<Fn> (fn));
    auto result = task.get_future();
    juce::MessageManager::callAsync ([&task] { task(); });
    return result.get();
}

// Polls the condition until it holds or the time is up.
template <typename Condition>
bool waitFor (Condition&& condition, std::chrono::milliseconds timeout = std::chrono::seconds (20))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (40));
    }
    return true;
}

// Evaluates a JavaScript expression in the page and returns its value (as
// JSON carries it), or nothing when it threw or did not answer in time.
//
// JUCE's Linux web view hands script results to the waiting callbacks in
// order, but also sends back the results of evaluations that asked for none,
// such as the editor's own pushes; so a callback may receive another script's
// result. Each result here is therefore tagged, and a callback that receives
// someone else's result queues a fresh callback behind a dummy evaluation to
// catch the tagged one. Everything crossing the channel is kept ASCII.
inline std::optional<juce::var> evaluate (juce::WebBrowserComponent& web, const juce::String& expression,
                                          std::chrono::milliseconds timeout = std::chrono::seconds (10))
{
    struct Pending
    {
        juce::String tag;
        std::promise<std::optional<juce::var>> answer;
        bool done = false;
        int retries = 0;
    };

    static std::atomic<int> counter{ 0 };
    auto pending = std::make_shared<Pending>();
    pending->tag = "vorlund-eval-" + juce::String (++counter) + ":";

    const auto script = "(function(){var t='" + pending->tag + "';try{var v=(function(){return (" + expression
                        + ");})();var j=JSON.stringify(v);if(j===undefined)return t+'undefined';"
                          "return t+j.replace(/[\\u0080-\\uffff]/g,function(c){"
                          "return '\\\\u'+('000'+c.charCodeAt(0).toString(16)).slice(-4);});}"
                          "catch(e){return t+'!';}})()";

    struct Catcher
    {
        juce::WebBrowserComponent* web;
        std::shared_ptr<Pending> pending;

        void operator() (juce::WebBrowserComponent::EvaluationResult r) const
        {
            if (pending->done)
                return;

            const auto* value = r.getResult();
            if (value != nullptr && value->isString() && value->toString().startsWith (pending->tag))
            {
                pending->done = true;
                const auto json = value->toString().substring (pending->tag.length());
                if (json == "!")
                    pending->answer.set_value (std::nullopt);
                else if (json == "undefined")
                    pending->answer.set_value (juce::var::undefined());
                else
                    pending->answer.set_value (juce::JSON::fromString (json));
                return;
            }

            if (++pending->retries < 10000)
                web->evaluateJavascript ("0", Catcher{ web, pending });
        }
    };

    auto result = pending->answer.get_future();
    onMessageThread (
        [&web, &script, &pending]
        {
            web.evaluateJavascript (script, Catcher{ &web, pending });
            return 0;
        });

    const auto answered = result.wait_for (timeout) == std::future_status::ready;
    onMessageThread (
        [&pending]
        {
            pending->done = true;
            return 0;
        });
    if (!answered)
        return std::nullopt;
    return result.get();
}

} // namespace vorlund::test
