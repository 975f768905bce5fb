// A second real process for the deep-link tests.
//   deep_link_peer listen SOCKET OUTPUT   writes the first batch it receives to OUTPUT, one URL a line, then
//   exits deep_link_peer forward SOCKET URL...  exit 0: handed over; 3: no copy listens; 1: error

#include "framework/plugins/deep_link/deep_link_socket.hpp"

#include <condition_variable>
#include <fstream>
#include <iostream>
#include <mutex>

int main(int argc, char** argv) {
    using namespace vt::deep_link;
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
        if (!listener || !*listener)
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
    return 64;
}
