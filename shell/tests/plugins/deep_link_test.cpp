/*
 * Tests how links are picked out of a command line and how they pass between processes over a Unix
 * socket. The fixture forks the peer program in its listen and forward modes and judges it by exit
 * code, output file and socket file. Copy runs the peer's longer-lived copy mode, with one pipe
 * that keeps it alive and another on which it says that it listens. Tests first wait for the
 * socket file or that line, then start launches, and read a log after the processes writing to it
 * have been reaped. Two tests also open raw sockets to play clients that send little or nothing.
 */
#include "framework/plugins/deep_link/deep_link_socket.hpp"
#include "framework/plugins/deep_link/deep_link_urls.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <fcntl.h>
#include <poll.h>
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
    // The prefix adds 20 bytes to MAX_URL_BYTES, so this link is over the limit whatever that
    // limit is.
    const std::string long_link = "vantrel://auth?code=" + std::string(MAX_URL_BYTES, 'a');
    // The first entry is a valid link but stands where the program name does, so it is skipped.
    // The others show that the scheme matches in any case while the spelling is kept, that it must
    // end at the colon (vantrelx fails), that a space disqualifies a link, and that no slashes are
    // needed after the colon.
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

    // One of the 40 is skipped as the program name, which leaves 39 candidates. The cap decides
    // the size as long as MAX_URLS is no larger than that, and equal links are not merged into
    // one.
    std::vector<std::string> many(40, "vantrel://auth");
    EXPECT_EQ(deep_links_from_arguments(many, "vantrel").size(), MAX_URLS);
}

// Two real processes: one listening as the running copy, one forwarding as a
// new launch would.
class DeepLinkProcesses : public ::testing::Test {
  protected:
    void SetUp() override {
        // The app directory is not created here, so a listener has to make it; the first test
        // relies on this when it checks the directory's mode.
        socket = root / "app" / "deep-link.sock";
        output = root / "received.txt";
    }

    // Starts the peer with these arguments and returns at once; the caller has to pass the pid to
    // wait_exit. If exec fails the child ends with 127, which differs from the peer's own codes.
    pid_t spawn(const std::vector<std::string>& arguments) {
        pid_t pid = ::fork();
        if (pid == 0) {
            std::vector<char*> argv;
            std::string program = DEEP_LINK_PEER;
            argv.push_back(program.data());
            // execv takes pointers to mutable characters, so the arguments are copied; the copies
            // and program must stay alive until the call.
            std::vector<std::string> copies = arguments;
            for (auto& argument : copies)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        return pid;
    }

    // Blocks until the child ends. A child killed by a signal yields -1, so a crash cannot pass
    // for an exit code.
    static int wait_exit(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void wait_for_socket() {
        // Gives up after 500 rounds of 10 ms, about five seconds.
        for (int i = 0; i < 500 && !fs::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fs::exists(socket));
    }

    // temp must stay declared before root, because members are initialised in declaration order
    // and root reads its path.
    TempDir temp;
    fs::path root = temp.path();
    fs::path socket, output;
};

TEST_F(DeepLinkProcesses, a_launch_hands_its_links_to_the_running_copy) {
    pid_t running = spawn({"listen", socket.string(), output.string()});
    wait_for_socket();

    struct stat info {};
    ASSERT_EQ(::stat(socket.c_str(), &info), 0);
    // Access is for the owner alone, both on the socket and on the directory around it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(socket.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The middle argument is no link. The peer passes it on unfiltered, so its absence from the
    // output shows that the hand-over itself drops it.
    pid_t launch = spawn({"forward", socket.string(), "vantrel://auth?code=abc&state=xyz", "not-a-link",
                          "vantrel://feishu-oauth?status=ok"});
    EXPECT_EQ(wait_exit(launch), 0);
    // The listening peer renames its finished output into place before it exits with 0, so the
    // file is complete once this returns. It would exit with 2 if nothing came within 20 seconds.
    EXPECT_EQ(wait_exit(running), 0);

    std::ifstream in(output);
    std::vector<std::string> received;
    for (std::string line; std::getline(in, line);)
        received.push_back(line);
    EXPECT_EQ(received, (std::vector<std::string>{"vantrel://auth?code=abc&state=xyz",
                                                  "vantrel://feishu-oauth?status=ok"}));
}

TEST_F(DeepLinkProcesses, without_a_running_copy_the_launch_keeps_its_links) {
    // Exit code 3 is how the peer reports that nothing was handed over and the launch keeps its
    // links.
    EXPECT_EQ(wait_exit(spawn({"forward", socket.string(), "vantrel://auth?code=1"})), 3);

    // A socket file left by a copy that crashed: nobody holds the lock, so the
    // launch does not wait for it.
    fs::create_directories(socket.parent_path());
    // Closing a bound Unix socket does not remove its file, so this leaves a path that exists with
    // nobody behind it.
    int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(wait_exit(spawn({"forward", socket.string(), "vantrel://auth?code=1"})), 3);
    // Includes the time to start the process, and still rules out waiting for a listener to
    // appear.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));

    // The next copy to start takes the place over.
    auto listener = DeepLinkListener::start(socket, "vantrel", [](std::vector<std::string>) {});
    ASSERT_TRUE(listener);
    EXPECT_TRUE((*listener)->listening());
}

TEST_F(DeepLinkProcesses, a_second_listener_waits_and_takes_over_when_the_first_goes) {
    auto first = DeepLinkListener::start(socket, "vantrel", [](std::vector<std::string>) {});
    ASSERT_TRUE(first && (*first)->listening());
    // Starting while the place is taken is no error: the second listener exists, reports that it
    // is not listening, and waits.
    auto second = DeepLinkListener::start(socket, "vantrel", [](std::vector<std::string>) {});
    ASSERT_TRUE(second);
    EXPECT_FALSE((*second)->listening());
    // Destroys the listener inside the result. The second one then has about a second, 100 rounds
    // of 10 ms, to notice.
    first->reset();
    for (int i = 0; i < 100 && !(*second)->listening(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE((*second)->listening());
    // The first listener's shutdown must not leave its successor without a socket file, or later
    // launches would find nobody.
    EXPECT_TRUE(fs::exists(socket));
}

// A copy of the application as the peer plays it: it reports when it listens
// and runs until its standard input closes.
class Copy {
  public:
    Copy(const fs::path& socket, const fs::path& output, const std::vector<std::string>& urls) {
        int input[2], out[2];
        // Close-on-exec, so no later copy inherits this one's standard input.
        EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            // The duplicates on standard input and output do not inherit close-on-exec, so they
            // survive exec. The child must drop its own input[1], or it would not see its input
            // end when the parent closes the other one.
            for (int fd : {input[0], input[1], out[0], out[1]})
                ::close(fd);
            std::vector<std::string> arguments{DEEP_LINK_PEER, "copy", socket.string(), output.string()};
            arguments.insert(arguments.end(), urls.begin(), urls.end());
            std::vector<char*> argv;
            for (auto& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(DEEP_LINK_PEER, argv.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(out[1]);
        // The parent keeps the write end of the child's input, which keeps the copy running, and
        // the read end of its output.
        m_input = input[1];
        m_output = out[0];
    }
    ~Copy() {
        // Also ends and reaps the child when a failed assertion leaves the test early.
        stop();
        ::close(m_output);
    }

    // Whether it said it listens within the time given.
    bool listens_within(std::chrono::milliseconds time) {
        // The peer prints its line once, so a second read would find nothing; the first success is
        // remembered.
        if (m_listening)
            return true;
        pollfd output{m_output, POLLIN, 0};
        if (::poll(&output, 1, static_cast<int>(time.count())) <= 0)
            return false;
        char buffer[64];
        const ssize_t n = ::read(m_output, buffer, sizeof buffer);
        // A peer that exits without listening closes the pipe; the read then returns 0 and the
        // answer is false.
        m_listening = n > 0 && std::string(buffer, static_cast<std::size_t>(n)).starts_with("listening");
        return m_listening;
    }

    // Closes the child's input, which ends a running copy with 0, then waits for it. A launch that
    // handed its links over exits by itself. Later calls return the stored status, since m_input
    // is already -1.
    int stop() {
        if (m_input >= 0) {
            ::close(m_input);
            m_input = -1;
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return m_status;
    }

  private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    int m_status = -1;
    bool m_listening = false;
};

// A file that cannot be opened gives no lines, just like an empty one, so tests that care check
// for existence separately.
std::vector<std::string> lines_of(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(DeepLinkProcesses, links_reach_exactly_one_copy_while_copies_start_and_exit_in_turn) {
    using namespace std::chrono_literals;
    const auto log = [&](const char* name) { return root / (std::string(name) + ".txt"); };

    Copy a(socket, log("a"), {});
    ASSERT_TRUE(a.listens_within(2s));
    Copy b(socket, log("b"), {"vantrel://auth?code=b"});
    EXPECT_EQ(b.stop(), 0); // handed over, no copy of its own

    Copy c(socket, log("c"), {});
    // Started without links, it has nothing to forward and stays as a waiting copy while the first
    // one holds the place.
    EXPECT_FALSE(c.listens_within(200ms));
    EXPECT_EQ(a.stop(), 0);
    EXPECT_TRUE(c.listens_within(1s)) << "the running copy did not take over";
    Copy d(socket, log("d"), {"vantrel://auth?code=d"});
    EXPECT_EQ(d.stop(), 0);
    EXPECT_EQ(c.stop(), 0);

    EXPECT_EQ(lines_of(log("a")), (std::vector<std::string>{"received vantrel://auth?code=b"}));
    EXPECT_EQ(lines_of(log("c")), (std::vector<std::string>{"received vantrel://auth?code=d"}));
    // The peer opens its log only after finding that it keeps its links, so a launch that handed
    // them over leaves no file.
    EXPECT_FALSE(fs::exists(log("b")));
    EXPECT_FALSE(fs::exists(log("d")));

    // Two copies starting at the same moment: one listens, the other waits,
    // and a link reaches exactly one of them.
    Copy e(socket, log("e"), {});
    Copy f(socket, log("f"), {});
    const bool e_listens = e.listens_within(1s);
    // Once one copy listens, a short wait is enough to see that the other does not; otherwise the
    // other gets the full second.
    const bool f_listens = f.listens_within(e_listens ? 200ms : 1s);
    EXPECT_NE(e_listens, f_listens);
    Copy g(socket, log("g"), {"vantrel://auth?code=g"});
    EXPECT_EQ(g.stop(), 0);
    e.stop();
    f.stop();
    const auto received_e = lines_of(log("e"));
    const auto received_f = lines_of(log("f"));
    // The sum catches both a lost link and one delivered twice, whichever copy won the place.
    EXPECT_EQ(received_e.size() + received_f.size(), 1u);
    EXPECT_EQ(e_listens ? received_e : received_f, (std::vector<std::string>{"received vantrel://auth?code=g"}));
}

TEST_F(DeepLinkProcesses, a_launch_with_nobody_listening_keeps_its_links_and_listens_itself) {
    Copy a(socket, root / "a.txt", {"vantrel://auth?code=a"});
    EXPECT_TRUE(a.listens_within(std::chrono::seconds(2)));
    a.stop();
    // The single launch line shows that the copy kept its link and did not also receive it from
    // itself.
    EXPECT_EQ(lines_of(root / "a.txt"), (std::vector<std::string>{"launch vantrel://auth?code=a"}));
}

// Clients that connect and then send slowly or nothing at all must not keep
// a launch's links from the running copy.
TEST_F(DeepLinkProcesses, slow_clients_do_not_hold_up_a_launch) {
    using namespace std::chrono_literals;
    pid_t running = spawn({"listen", socket.string(), output.string()});
    wait_for_socket();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    std::vector<int> idle;
    auto connect_idle = [&] {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // The descriptors stay open to the end of the test, so the listener sees clients that are
        // silent rather than gone.
        idle.push_back(fd);
        return fd;
    };
    // One byte now, the next one much later.
    ASSERT_EQ(::send(connect_idle(), "v", 1, 0), 1);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(wait_exit(spawn({"forward", socket.string(), "vantrel://auth?code=slow"})), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_EQ(wait_exit(running), 0);
    // The peer exits after its first batch, so this also shows that the lone byte was not
    // delivered as one.
    EXPECT_EQ(lines_of(output), (std::vector<std::string>{"vantrel://auth?code=slow"}));
    for (int fd : idle)
        ::close(fd);
}

TEST_F(DeepLinkProcesses, a_crowd_of_idle_clients_delays_a_launch_but_does_not_hang_it) {
    pid_t running = spawn({"listen", socket.string(), output.string()});
    wait_for_socket();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    std::vector<int> idle;
    for (int i = 0; i < 20; ++i) {
        // Non-blocking, because connecting to a Unix socket whose queue is full would otherwise
        // block the test. The result is ignored for the same reason: some of the 20 may be turned
        // away.
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        (void)::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        idle.push_back(fd);
    }
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(wait_exit(spawn({"forward", socket.string(), "vantrel://auth?code=crowd"})), 0);
    // A delay up to the hand-over deadline is accepted here, plus half a second; the exit code
    // above still demands that the link got through.
    EXPECT_LT(std::chrono::steady_clock::now() - started, HAND_OVER_DEADLINE + std::chrono::milliseconds(500));
    EXPECT_EQ(wait_exit(running), 0);
    EXPECT_EQ(lines_of(output), (std::vector<std::string>{"vantrel://auth?code=crowd"}));
    for (int fd : idle)
        ::close(fd);
}

} // namespace
} // namespace vt::deep_link
