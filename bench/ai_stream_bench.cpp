// How much the chat client adds on top of the network: the time from a chunk
// being written to the socket to the client's text event, and how the whole
// pipeline (HTTP, SSE framing, JSON, UTF-8) scales with the reply's size.
//
// A plain blocking socket server runs on its own thread so that the client's
// event loop measures only its own work. Usage: ai_stream_bench

#include "ai/chat_stream.h"
#include "ai/clients/openai_compatible_client.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The text goes into the JSON string as it is, with no escaping, so callers must pass text without
// quotes, backslashes or control characters. The blank line at the end closes the SSE event.
std::string sseChunk(const std::string& text) {
    return "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"" + text + "\"}}]}\n\n";
}

// Frames one HTTP/1.1 chunk: the payload's length in bytes as hex, then the payload. The 14 bytes
// of "data: [DONE]\n\n" get the size line "e". An empty payload would get size 0, which marks the
// end of the body, so callers must not pass one.
std::string chunked(const std::string& payload) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", payload.size());
    return size + payload + "\r\n";
}

// send() may take only part of the buffer, hence the loop. An error ends the write silently, and
// MSG_NOSIGNAL turns a connection closed by the client into such an error instead of a SIGPIPE
// that would kill the process.
void writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

// Accepts one connection, reads the request head and body, answers with a
// chunked event stream produced by `body(fd)`.
class OneShotServer {
public:
    // The zeroed address leaves the port at 0, so the kernel picks a free one and getsockname()
    // reads it back. Listening starts here, before serve() runs, so a client that connects before
    // accept() waits in the backlog.
    OneShotServer() {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listen, 4);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
    }
    ~OneShotServer() { ::close(m_listen); }
    int port() const { return m_port; }

    // The thread uses this server and whatever `body` captured by reference, so the caller must
    // join it before those go out of scope.
    template <typename Body> std::thread serve(Body body) {
        return std::thread([this, body] {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            // Without TCP_NODELAY a small chunk could be held back until the previous one is
            // acknowledged, and that wait would show up as client latency.
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::string request;
            char buffer[4096];
            // Searches everything received so far, so a blank line split across two reads is still
            // found.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, size_t(n));
            }
            writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n"
                         "Connection: close\r\n\r\n");
            body(fd);
            writeAll(fd, chunked("data: [DONE]\n\n") + "0\r\n\r\n");
            ::shutdown(fd, SHUT_WR);
            // Drains what is left of the request until the client closes its end. Closing a socket
            // with unread data can reset the connection and lose the end of the reply.
            while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
            ::close(fd);
        });
    }

private:
    int m_listen = -1;
    int m_port = 0;
};

// Runs one request to the end on this thread's event loop.
template <typename OnText> void runRequest(QNetworkAccessManager& network, int port, OnText onText) {
    OpenAiCompatibleClient client(network, QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(port)), std::nullopt,
                                  QStringLiteral("bench"), QStringLiteral("Bench"));
    auto stream = client.streamChat({QStringLiteral("m"), std::nullopt, QStringLiteral("x")});
    QEventLoop loop;
    QObject::connect(stream.get(), &ChatStream::textReceived, onText);
    QObject::connect(stream.get(), &ChatStream::completed, &loop, &QEventLoop::quit);
    // Failure has to quit the loop as well, or a failed request would leave exec() waiting. The
    // function then returns normally, and the caller goes on to its figures.
    QObject::connect(stream.get(), &ChatStream::failed, &loop, [&loop](const QString& message) {
        std::fprintf(stderr, "request failed: %s\n", qPrintable(message));
        loop.quit();
    });
    loop.exec();
}

// Works in lockstep: the server sends chunk i and waits for its text event before it writes the
// next. With one chunk in flight, `writtenAt` belongs to the event being handled; this relies on
// one text event per chunk.
void measureLatency(QNetworkAccessManager& network) {
    constexpr int kChunks = 2000;
    OneShotServer server;
    std::mutex mutex;
    std::condition_variable seen;
    int delivered = 0;
    Clock::time_point writtenAt;
    std::vector<double> micros;
    micros.reserve(kChunks);

    std::thread thread = server.serve([&](int fd) {
        for (int i = 0; i < kChunks; ++i) {
            const std::string bytes = chunked(sseChunk("token" + std::to_string(i) + " "));
            {
                std::lock_guard lock(mutex);
                writtenAt = Clock::now();
            }
            writeAll(fd, bytes);
            std::unique_lock lock(mutex);
            // The count covers an event that arrives before the wait begins: for i = 0,
            // `delivered` is then already 1 and the wait returns at once.
            seen.wait(lock, [&] { return delivered > i; });
        }
    });
    runRequest(network, server.port(), [&](const QString&) {
        // Read before taking the lock, so that waiting for the mutex does not count as latency.
        const auto now = Clock::now();
        std::lock_guard lock(mutex);
        micros.push_back(std::chrono::duration<double, std::micro>(now - writtenAt).count());
        ++delivered;
        seen.notify_one();
    });
    thread.join();

    std::sort(micros.begin(), micros.end());
    // Picks a sample by rank: of 2000, q = 0.99 takes index 1980. The clamp keeps q = 1 on the
    // last one.
    auto at = [&](double q) { return micros[std::min(micros.size() - 1, size_t(q * double(micros.size())))]; };
    std::printf("chunk written -> text event (%zu chunks, includes loopback TCP): median %.0f us, p90 %.0f us, "
                "p99 %.0f us\n",
                micros.size(), at(0.5), at(0.9), at(0.99));
}

// `replyBytes` counts the UTF-8 text without JSON or SSE framing, rounded up to whole pieces. A
// piece is 38 bytes but 33 UTF-16 units, so 1,000,000 bytes become 26,316 pieces and 868,428
// characters received.
void measureThroughput(QNetworkAccessManager& network, size_t replyBytes) {
    OneShotServer server;
    const std::string piece = "Grüße wörld 😀 lorem ipsum dolor ";
    std::thread thread = server.serve([&](int fd) {
        std::string batch;
        size_t sent = 0;
        while (sent < replyBytes) {
            batch += sseChunk(piece);
            sent += piece.size();
            // An event here is 94 bytes, so a batch goes out after 175 of them, at 16,450 bytes.
            // HTTP chunks therefore end between events.
            if (batch.size() > 16 * 1024) {
                writeAll(fd, chunked(batch));
                batch.clear();
            }
        }
        if (!batch.empty())
            writeAll(fd, chunked(batch));
    });
    size_t received = 0;
    const auto start = Clock::now();
    runRequest(network, server.port(), [&](const QString& text) { received += size_t(text.size()); });
    // Taken before the join, so the server's closing steps stay out of the figure.
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    thread.join();
    std::printf("streamed reply of %5.1f MB text: %7.1f ms, %6.1f ns per byte (%zu characters received)\n",
                double(replyBytes) / 1e6, ms, ms * 1e6 / double(replyBytes), received);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QNetworkAccessManager network;
    measureLatency(network);
    // Sizes double from run to run, so a steady time per byte means the cost grows linearly with
    // the reply.
    for (size_t megabytes : {1, 2, 4, 8})
        measureThroughput(network, megabytes * 1000 * 1000);
    return 0;
}
