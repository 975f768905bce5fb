// A second real process for the deep-link tests.
//   deep_link_peer listen SOCKET OUTPUT    listens, writes the first batch it receives to OUTPUT (one URL a
//                                          line), then exits
//   deep_link_peer forward SOCKET URL...   exit 0: handed over; 3: this launch keeps its links; 1: error
//   deep_link_peer copy SOCKET OUTPUT [URL...]
//       behaves as a launch of the application: hands its links over and exits 0, or keeps them (writes
//       "launch URL" lines to OUTPUT) and runs as a copy, appending "received URL" for every link handed to
//       it and printing "listening" on standard output once it is the listening copy. It ends when its
//       standard input is closed.

#include "framework/plugins/deep_link/deep_link_socket.hpp"

#include <condition_variable>
#include <fstream>
#include <iostream>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace {

using namespace vt::deep_link;

int run_copy(const std::string& socket, const std::string& output, std::vector<std::string> urls) {
    if (!urls.empty()) {
        auto forwarded = forward_deep_links(socket, urls);
        if (!forwarded) {
            std::cerr << forwarded.error() << std::endl;
            return 1;
        }
        if (*forwarded)
            return 0;
    }
    std::mutex mutex;
    std::ofstream out(output, std::ios::app);
    for (const auto& url : urls)
        out << "launch " << url << std::endl;
    auto listener = DeepLinkListener::start(socket, "vantrel", [&](std::vector<std::string> received) {
        std::lock_guard lock(mutex);
        for (const auto& url : received)
            out << "received " << url << std::endl;
    });
    if (!listener) {
        std::cerr << listener.error() << std::endl;
        return 1;
    }
    bool announced = false;
    for (;;) {
        if (!announced && (*listener)->listening()) {
            std::cout << "listening" << std::endl;
            announced = true;
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 10) > 0) {
            char byte;
            if (::read(STDIN_FILENO, &byte, 1) <= 0)
                return 0;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "listen") {
        std::mutex mutex;
        std::condition_variable received;
        bool done = false;
        auto listener = DeepLinkListener::start(argv[2], "vantrel", [&](std::vector<std::string> urls) {
            std::ofstream out(std::string(argv[3]) + ".tmp");
            for (const auto& url : urls)
                out << url << '\n';
            out.close();
            std::rename((std::string(argv[3]) + ".tmp").c_str(), argv[3]);
            std::lock_guard lock(mutex);
            done = true;
            received.notify_one();
        });
        if (!listener || !(*listener)->listening())
            return 1;
        std::cout << "listening" << std::endl;
        std::unique_lock lock(mutex);
        received.wait_for(lock, std::chrono::seconds(20), [&] { return done; });
        return done ? 0 : 2;
    }
    if (argc >= 3 && std::string(argv[1]) == "forward") {
        auto forwarded = forward_deep_links(argv[2], std::vector<std::string>(argv + 3, argv + argc));
        if (!forwarded) {
            std::cerr << forwarded.error() << std::endl;
            return 1;
        }
        return *forwarded ? 0 : 3;
    }
    if (argc >= 4 && std::string(argv[1]) == "copy")
        return run_copy(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
    return 64;
}
