#include "framework/plugins/deep_link/deep_link_socket.hpp"
#include "framework/plugins/deep_link/deep_link_urls.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef DEEP_LINK_PEER
#error "DEEP_LINK_PEER must name the peer program"
#endif

namespace vt::deep_link {
namespace {

namespace fs = std::filesystem;

TEST(DeepLinkArguments, only_bounded_links_of_the_scheme_are_taken) {
    const std::string long_link = "vantrel://auth?code=" + std::string(MAX_URL_BYTES, 'a');
    const std::vector<std::string> arguments = {
        "vantrel://not-the-program-name",
        "--automation",
        "vantrel://auth?code=1&state=2",
        "VANTREL://x-oauth2?status=ok",
        "https://vantrel.app",
        "vantrel",
        "vantrelx://auth",
        "vantrel://a b",
        long_link,
        "vantrel:feishu-oauth",
    };
    EXPECT_EQ(deep_links_from_arguments(arguments, "vantrel"),
              (std::vector<std::string>{"vantrel://auth?code=1&state=2", "VANTREL://x-oauth2?status=ok",
                                        "vantrel:feishu-oauth"}));

    std::vector<std::string> many(40, "vantrel://auth");
    EXPECT_EQ(deep_links_from_arguments(many, "vantrel").size(), MAX_URLS);
}

// Two real processes: one listening as the running copy, one forwarding as a
// new launch would.
class DeepLinkProcesses : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vt-deep-link-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        socket = root / "app" / "deep-link.sock";
        output = root / "received.txt";
    }
    void TearDown() override { fs::remove_all(root); }

    pid_t spawn(const std::vector<std::string>& arguments) {
        pid_t pid = ::fork();
        if (pid == 0) {
            std::vector<char*> argv;
            std::string program = DEEP_LINK_PEER;
            argv.push_back(program.data());
            std::vector<std::string> copies = arguments;
            for (auto& argument : copies)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        return pid;
    }

    static int wait_exit(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void wait_for_socket() {
        for (int i = 0; i < 500 && !fs::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fs::exists(socket));
    }

    fs::path root, socket, output;
};

TEST_F(DeepLinkProcesses, a_launch_hands_its_links_to_the_running_copy) {
    pid_t running = spawn({"listen", socket.string(), output.string()});
    wait_for_socket();

    struct stat info {};
    ASSERT_EQ(::stat(socket.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(socket.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    pid_t launch = spawn({"forward", socket.string(), "vantrel://auth?code=abc&state=xyz", "not-a-link",
                          "vantrel://feishu-oauth?status=ok"});
    EXPECT_EQ(wait_exit(launch), 0);
    EXPECT_EQ(wait_exit(running), 0);

    std::ifstream in(output);
    std::vector<std::string> received;
    for (std::string line; std::getline(in, line);)
        received.push_back(line);
    EXPECT_EQ(received, (std::vector<std::string>{"vantrel://auth?code=abc&state=xyz",
                                                  "vantrel://feishu-oauth?status=ok"}));
}

TEST_F(DeepLinkProcesses, without_a_running_copy_the_launch_keeps_its_links) {
    EXPECT_EQ(wait_exit(spawn({"forward", socket.string(), "vantrel://auth?code=1"})), 3);

    // A socket file left by a copy that crashed: nobody answers on it.
    {
        auto listener = DeepLinkListener::start(socket, "vantrel", [](std::vector<std::string>) {});
        ASSERT_TRUE(listener && *listener);
    }
    int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    EXPECT_EQ(wait_exit(spawn({"forward", socket.string(), "vantrel://auth?code=1"})), 3);

    // The next copy to start takes the place over.
    auto listener = DeepLinkListener::start(socket, "vantrel", [](std::vector<std::string>) {});
    ASSERT_TRUE(listener);
    EXPECT_NE(listener->get(), nullptr);
}

TEST_F(DeepLinkProcesses, a_second_listener_defers_to_the_live_one) {
    auto first = DeepLinkListener::start(socket, "vantrel", [](std::vector<std::string>) {});
    ASSERT_TRUE(first && *first);
    auto second = DeepLinkListener::start(socket, "vantrel", [](std::vector<std::string>) {});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->get(), nullptr);
}

} // namespace
} // namespace vt::deep_link
