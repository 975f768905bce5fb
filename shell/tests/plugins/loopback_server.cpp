/*
 * Serves HTTP over plain sockets for the client tests. One thread accepts connections and starts a
 * worker for each, which reads a single request, records it, sends the handler's text and closes
 * the connection. The mutex guards the record of requests, which workers write and tests read.
 * Shutting down relies on an order: raise the flag, close the listener, join the acceptor, then
 * join the workers.
 */
#include "loopback_server.hpp"

#include <arpa/inet.h>
#include <cctype>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vt::testing {

LoopbackServer::LoopbackServer(Handler handler) : m_handler(std::move(handler)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which asks the system for any free one, so test runs side by side don't
    // collide.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0) {
        throw std::runtime_error("loopback server cannot listen");
    }
    // Reads back the port the system chose; url() needs it.
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] {
        for (;;) {
            int client = ::accept(m_listener, nullptr, nullptr);
            // A failed accept ends the loop, and so does a connection that arrives during
            // shutdown, which is closed unanswered.
            if (client < 0 || m_stopping) {
                if (client >= 0)
                    ::close(client);
                return;
            }
            std::lock_guard lock(m_mutex);
            m_workers.emplace_back([this, client] { serve(client); });
        }
    });
}

LoopbackServer::~LoopbackServer() {
    // Set before anything is joined, so that a handler watching stopping() returns and its worker
    // can finish.
    m_stopping = true;
    ::shutdown(m_listener, SHUT_RDWR);
    ::close(m_listener);
    // Only the acceptor adds workers, so once it has ended the list can be walked without the
    // lock.
    m_acceptor.join();
    for (auto& worker : m_workers)
        worker.join();
}

std::string LoopbackServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<ReceivedRequest> LoopbackServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void LoopbackServer::serve(int client) {
    std::string data;
    char buffer[4096];
    std::size_t head_end;
    // The head may arrive in several pieces, and the last piece may already hold part of the body.
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ::close(client);
            return;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ReceivedRequest request;
    std::string head = data.substr(0, head_end);
    std::size_t line_end = head.find("\r\n");
    std::string request_line = head.substr(0, line_end);
    // For "POST /echo HTTP/1.1" the method is the 4 characters before the first space. The last
    // space is at 10, so the path starts at 5 and has 10 - 4 - 1 = 5 characters.
    request.method = request_line.substr(0, request_line.find(' '));
    request.path =
        request_line.substr(request.method.size() + 1, request_line.rfind(' ') - request.method.size() - 1);
    // `at` rests on the line break before each header, hence the steps of 2. It becomes npos after
    // the last line, which ends the loop.
    std::size_t at = line_end;
    while (at != std::string::npos && at < head.size()) {
        std::size_t next = head.find("\r\n", at + 2);
        std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
        if (auto colon = line.find(':'); colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            for (auto& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
        at = next;
    }
    request.body = data.substr(head_end + 4);
    if (auto length = request.headers.find("content-length"); length != request.headers.end()) {
        const std::size_t wanted = std::stoul(length->second);
        while (request.body.size() < wanted) {
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            // A client that closes early leaves a shorter body, which is recorded as it stands.
            if (n <= 0)
                break;
            request.body.append(buffer, static_cast<std::size_t>(n));
        }
    }
    {
        // Recorded before the handler runs, so a request the handler is still holding can already
        // be seen. The lock ends with this block because the handler may wait for a long time.
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
    }
    const std::string answer = m_handler(request);
    ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::close(client);
}

std::string http_answer(int status, const std::string& reason, const std::string& body,
                        const std::vector<std::string>& extra_headers) {
    std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    for (const auto& header : extra_headers)
        answer += header + "\r\n";
    // The length is counted from the body, and "Connection: close" matches serve(), which handles
    // one request per connection.
    answer += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return answer;
}

} // namespace vt::testing
