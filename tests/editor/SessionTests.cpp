#include "ProcessSession.h"

#include <gtest/gtest.h>

#include <csignal>

// Whatever way a host ends, the editor's web view takes its processes with it:
// the browser child (--juce-gtkwebkitfork-child) and WebKit's own processes.
namespace
{
using namespace std::chrono_literals;
using vorlund::test::ProcessSession;

constexpr auto browserChild = "--juce-gtkwebkitfork-child";
constexpr auto webProcess = "WebKitWebProcess";
constexpr auto networkProcess = "WebKitNetworkProcess";
// Starting WebKit cold on a loaded machine can take long.
constexpr auto startTimeout = 120s;
// What a user may wait for a dead host's processes to go.
constexpr auto cleanupLimit = 2s;

// The host is up and its editor's page is in WebKit's hands.
void expectEditorRunning (ProcessSession& session)
{
    ASSERT_TRUE (session.waitForProcess (browserChild, startTimeout)) << vorlund::test::describe (session.processes());
    ASSERT_TRUE (session.waitForProcess (webProcess, startTimeout)) << vorlund::test::describe (session.processes());
    ASSERT_TRUE (session.waitForProcess (networkProcess, startTimeout))
        << vorlund::test::describe (session.processes());
}

void expectNothingLeftAfterKilling (ProcessSession& session)
{
    session.kill (session.pid());
    EXPECT_TRUE (session.waitUntilOnly ({}, cleanupLimit))
        << "left " << cleanupLimit.count() << " s after the host was killed:\n"
        << vorlund::test::describe (session.processes());
}

TEST (HostSession, KilledPluginHostLeavesNoProcess)
{
    ProcessSession host (VORLUND_EDITOR_HOST, { VORLUND_VST3_PATH });
    ASSERT_TRUE (host.waitForLine ("open", startTimeout));
    expectEditorRunning (host);
    expectNothingLeftAfterKilling (host);
}

TEST (HostSession, KilledStandaloneLeavesNoProcess)
{
    ProcessSession app (VORLUND_STANDALONE, {});
    expectEditorRunning (app);
    expectNothingLeftAfterKilling (app);
}

TEST (HostSession, ClosedEditorTakesItsProcessesAndTheHostEndsCleanly)
{
    ProcessSession host (VORLUND_EDITOR_HOST, { VORLUND_VST3_PATH });
    ASSERT_TRUE (host.waitForLine ("open", startTimeout));
    expectEditorRunning (host);

    host.send ("close");
    ASSERT_TRUE (host.waitForLine ("closed", 60s));
    EXPECT_TRUE (host.waitUntilOnly ({ host.pid() }, cleanupLimit))
        << "left " << cleanupLimit.count() << " s after the editor closed:\n"
        << vorlund::test::describe (host.processes());

    host.send ("quit");
    EXPECT_EQ (host.waitForExit (60s), 0);
    EXPECT_TRUE (host.waitUntilOnly ({}, cleanupLimit)) << vorlund::test::describe (host.processes());
}

// The other way round: a web view whose browser child dies (a WebKit crash)
// costs the host nothing, and its editor still closes.
TEST (HostSession, HostOutlivesAKilledBrowserChildAndStillClosesTheEditor)
{
    ProcessSession host (VORLUND_EDITOR_HOST, { VORLUND_VST3_PATH });
    ASSERT_TRUE (host.waitForLine ("open", startTimeout));
    expectEditorRunning (host);

    for (const auto& process : host.processes())
        if (process.commandLine.find (browserChild) != std::string::npos)
            kill (process.pid, SIGKILL);

    host.send ("close");
    ASSERT_TRUE (host.waitForLine ("closed", 60s));
    host.send ("quit");
    EXPECT_EQ (host.waitForExit (60s), 0);
    EXPECT_TRUE (host.waitUntilOnly ({}, cleanupLimit)) << vorlund::test::describe (host.processes());
}

} // namespace
