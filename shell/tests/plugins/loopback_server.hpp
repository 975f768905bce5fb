#pragma once

// A tiny HTTP/1.1 server on 127.0.0.1 for client tests: each request is
// answered by the test's handler with raw response text, and every request
// line is recorded so a test can tell whether a connection was ever made.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vt::testing {

struct ReceivedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers; // lower-case names
    std::string body;
};

class LoopbackServer {
  public:
    // The handler returns the whole response (status line, headers, body). It
    // may block; stop() wakes nothing, so blocking handlers watch stopping().
    using Handler = std::function<std::string(const ReceivedRequest&)>;

    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();

    int port() const { return m_port; }
    std::string url(const std::string& path) const;
    std::vector<ReceivedRequest> requests() const;
    bool stopping() const { return m_stopping.load(); }

  private:
    void serve(int client);

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::vector<ReceivedRequest> m_requests;
    std::vector<std::thread> m_workers;
    std::thread m_acceptor;
};

std::string http_answer(int status, const std::string& reason, const std::string& body,
                        const std::vector<std::string>& extra_headers = {});

} // namespace vt::testing
