#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvex_test
{
// A small HTTP/1.1 server on 127.0.0.1 at an ephemeral port, for tests only. Each path
// gets a canned response; unknown paths get 404. Every connection is served on a thread of
// its own, so a slow answer does not hold up the others. Requests are logged by path.
class LoopbackHttpServer
{
public:
    struct Response
    {
        int status = 200;
        juce::String body;
        juce::String contentType = "application/json";
        juce::String location;   // for redirects
        int delayMs = 0;         // silence before anything is sent

        static Response json (const juce::String& body) { return { 200, body, "application/json", {}, 0 }; }
        static Response text (const juce::String& body) { return { 200, body, "text/plain", {}, 0 }; }
        static Response notFound() { return { 404, "not found", "text/plain", {}, 0 }; }
        static Response redirect (const juce::String& to) { return { 302, {}, "text/plain", to, 0 }; }
        static Response slow (int delayMs, const juce::String& body) { return { 200, body, "application/json", {}, delayMs }; }
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();

    bool isRunning() const noexcept { return port > 0; }
    int getPort() const noexcept { return port; }

    // "http://127.0.0.1:<port>"
    juce::String getBaseUrl() const;
    juce::String getUrl (const juce::String& path) const { return getBaseUrl() + path; }

    void setRoute (const juce::String& path, const Response& response);

    int getRequestCount (const juce::String& path) const;
    int getTotalRequestCount() const;
    // juce::Time::getMillisecondCounter() when the latest request for the path was read, before
    // anything of its response was sent (0 before the first).
    juce::uint32 getLastRequestTime (const juce::String& path) const;

private:
    void acceptLoop();
    void serve (std::unique_ptr<juce::StreamingSocket> connection);
    Response findResponse (const juce::String& path) const;

    juce::StreamingSocket listener;
    int port = 0;
    std::atomic<bool> stopping { false };
    juce::WaitableEvent stopEvent { true };

    mutable std::mutex mutex;
    std::map<juce::String, Response> routes;
    std::map<juce::String, int> requestCounts;
    std::map<juce::String, juce::uint32> lastRequestTimes;
    std::vector<std::thread> connectionThreads;
    std::thread acceptThread;

    JUCE_DECLARE_NON_COPYABLE (LoopbackHttpServer)
};

// An address on 127.0.0.1 where nothing listens: connections are refused at once.
juce::String closedLoopbackUrl (const juce::String& scheme = "http");
} // namespace quorvex_test
