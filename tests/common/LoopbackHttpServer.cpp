/*
 * Runs a small HTTP server for tests. The constructor binds a listener to a free port on loopback
 * and starts an accept thread. That thread hands each accepted socket to a thread of its own,
 * which reads one request head, logs the path's count and time, looks up the canned response and
 * writes it with Connection: close. One mutex guards the routes, the counters and the thread list,
 * so a test can set routes and read counts while requests are being served. The destructor sets
 * stopping and signals stopEvent, which also cuts short delayed answers, then joins the accept
 * thread before the connection threads so that the list stops growing first.
 */
#include "LoopbackHttpServer.h"

#include "MessageLoopSupport.h"

namespace quorvex_test
{
namespace
{
constexpr int pollIntervalMs = 20;
// Applies to each wait for data, not to the whole head, and is scaled for slower builds.
constexpr int requestReadTimeoutMs = scaledDeadlineMs (2000);
// Once 16 KiB have arrived without a blank line, reading stops and the path is taken from what
// came in.
constexpr int maximumRequestSize = 16384;

juce::String reasonPhrase (int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 302: return "Found";
        case 404: return "Not Found";
        // Other statuses still get a complete status line with a generic phrase.
        default:  return "Status";
    }
}

// Reads up to the end of the request head; returns the request path, empty on failure.
juce::String readRequestPath (juce::StreamingSocket& connection)
{
    juce::MemoryOutputStream head;
    char buffer[1024];

    while (head.getDataSize() < (size_t) maximumRequestSize)
    {
        // Anything but 1 (ready) means a timeout or an error, and the request is dropped.
        if (connection.waitUntilReady (true, requestReadTimeoutMs) != 1)
            return {};

        const auto n = connection.read (buffer, (int) sizeof (buffer), false);

        if (n <= 0)
            return {};

        head.write (buffer, (size_t) n);

        // The blank line that ends the head may be split across two reads, so the whole text
        // gathered so far is searched.
        if (head.toString().contains ("\r\n\r\n"))
            break;
    }

    // "GET /path HTTP/1.1"
    const auto requestLine = head.toString().upToFirstOccurrenceOf ("\r\n", false, false);
    // The second space-separated field: "GET /a?b HTTP/1.1" gives "/a?b", so routes must match
    // query strings literally.
    return requestLine.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
}
} // namespace

LoopbackHttpServer::LoopbackHttpServer()
{
    // Port 0 asks the system for a free port; if binding fails, port stays 0, isRunning is false
    // and no thread is started.
    if (listener.createListener (0, "127.0.0.1"))
    {
        port = listener.getBoundPort();
        acceptThread = std::thread ([this] { acceptLoop(); });
    }
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stopping = true;
    // stopEvent is manual-reset, so one signal wakes every delayed response and stays set for any
    // that start waiting later.
    stopEvent.signal();

    if (acceptThread.joinable())
        acceptThread.join();

    for (auto& t : connectionThreads)
        t.join();

    listener.close();
}

juce::String LoopbackHttpServer::getBaseUrl() const
{
    return "http://127.0.0.1:" + juce::String (port);
}

void LoopbackHttpServer::setRoute (const juce::String& path, const Response& response)
{
    const std::lock_guard<std::mutex> lock (mutex);
    routes[path] = response;
}

int LoopbackHttpServer::getRequestCount (const juce::String& path) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = requestCounts.find (path);
    return found != requestCounts.end() ? found->second : 0;
}

juce::uint32 LoopbackHttpServer::getLastRequestTime (const juce::String& path) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = lastRequestTimes.find (path);
    return found != lastRequestTimes.end() ? found->second : 0;
}

int LoopbackHttpServer::getTotalRequestCount() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    int total = 0;

    for (const auto& entry : requestCounts)
        total += entry.second;

    return total;
}

LoopbackHttpServer::Response LoopbackHttpServer::findResponse (const juce::String& path) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = routes.find (path);
    // Returned by value, so the caller's copy outlives the lock.
    return found != routes.end() ? found->second : Response::notFound();
}

void LoopbackHttpServer::acceptLoop()
{
    while (! stopping)
    {
        // The short poll lets the loop see stopping within about 20 ms instead of blocking in
        // accept.
        if (listener.waitUntilReady (true, pollIntervalMs) != 1)
            continue;

        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

        // A connection accepted during shutdown is dropped, and its socket is closed as the
        // unique_ptr goes.
        if (connection == nullptr || stopping)
            continue;

        const std::lock_guard<std::mutex> lock (mutex);
        // The thread wraps the released pointer again, so it owns the socket and closes it when
        // serve returns.
        connectionThreads.emplace_back ([this, c = connection.release()] { serve (std::unique_ptr<juce::StreamingSocket> (c)); });
    }
}

void LoopbackHttpServer::serve (std::unique_ptr<juce::StreamingSocket> connection)
{
    const auto path = readRequestPath (*connection);

    if (path.isEmpty())
        return;

    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Logged before the lookup, so paths with no route, which get 404, are counted too.
        ++requestCounts[path];
        lastRequestTimes[path] = juce::Time::getMillisecondCounter();
    }

    // findResponse takes the mutex itself, which is why the block above releases it first:
    // std::mutex cannot be locked twice by one thread.
    const auto response = findResponse (path);

    // A slow server says nothing until the delay has passed or the server stops.
    if (response.delayMs > 0 && stopEvent.wait (response.delayMs))
        return;

    // Content-Length counts the UTF-8 bytes of the body: a body of "é" gives 2.
    const auto body = response.body.toStdString();
    juce::String head;
    head << "HTTP/1.1 " << response.status << " " << reasonPhrase (response.status) << "\r\n"
         << "Content-Type: " << response.contentType << "\r\n"
         << "Content-Length: " << (int) body.size() << "\r\n";

    if (response.location.isNotEmpty())
        head << "Location: " << response.location << "\r\n";

    // The client learns that the body has ended when the socket closes after this single response.
    head << "Connection: close\r\n\r\n";

    const auto headText = head.toStdString();
    connection->write (headText.data(), (int) headText.size());

    if (! body.empty())
        connection->write (body.data(), (int) body.size());

    connection->close();
}

juce::String closedLoopbackUrl (const juce::String& scheme)
{
    // A port the system has just handed out and taken back: nothing listens there.
    int freePort = 0;
    {
        juce::StreamingSocket probe;

        // The probe closes when this block ends, which frees the port it was given.
        if (probe.createListener (0, "127.0.0.1"))
            freePort = probe.getBoundPort();
    }

    // Falls back to port 1 when no port could be probed.
    return scheme + "://127.0.0.1:" + juce::String (freePort > 0 ? freePort : 1);
}
} // namespace quorvex_test
