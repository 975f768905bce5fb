/*
 * Checks that a buffer is written in full or that a failure leaves its reason in errno. A scripted
 * writer takes the place of write(2): it gives out short counts and errors in order and keeps the
 * bytes it accepted, which a parameterised test compares with the expected ones. The last test
 * sends to a real socket whose peer is closed.
 */
#include "common/posix_io.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace vt {
namespace {

// One scripted answer of a write(2)-like call: fail with `error`, or take at
// most `accept` bytes. Once the script is used up every call takes it all.
struct Answer {
    std::size_t accept = 0;
    // Nonzero wins over accept: {0, EINTR} is a failed call, while {0} is a call that succeeds and
    // takes nothing.
    int error = 0;
};

struct ScriptedWriter {
    std::vector<Answer> script;
    std::string received;
    std::size_t calls = 0;

    ssize_t operator()(const char* data, std::size_t size) {
        const std::size_t call = calls++;
        std::size_t take = size;
        if (call < script.size()) {
            if (script[call].error != 0) {
                errno = script[call].error;
                return -1;
            }
            take = std::min(size, script[call].accept);
        }
        received.append(data, take);
        return static_cast<ssize_t>(take);
    }
};

struct WriteCase {
    const char* name;
    std::vector<Answer> script;
    bool succeeds;
    std::string received; // what reached the writer
    int error;            // errno after a failure
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

class WriteFully : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteFully, writes_every_byte_or_reports_why_not) {
    const WriteCase& c = GetParam();
    ScriptedWriter writer{c.script, {}, 0};
    // Cleared so that a value left from earlier cannot pass for the expected one.
    errno = 0;
    // std::ref makes the call use this very object; the bytes received by a copy could not be read
    // below.
    const bool ok = write_fully("0123456789", std::ref(writer));
    EXPECT_EQ(ok, c.succeeds);
    EXPECT_EQ(writer.received, c.received);
    // After success errno may still hold the EINTR of a retried call, so it is compared only for
    // failures.
    if (!c.succeeds) {
        EXPECT_EQ(errno, c.error);
    }
}

// In the first case the ten bytes go as 3, 1 and 4, and a fourth call, past the script, takes the
// last 2. In the last case 2 bytes go and the next call takes 0, which is expected to end as EIO.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFully,
    testing::Values(
        WriteCase{"short_writes_resume_where_they_stopped", {{3}, {1}, {4}}, true, "0123456789", 0},
        WriteCase{"interrupted_calls_are_retried", {{0, EINTR}, {5}, {0, EINTR}}, true, "0123456789", 0},
        WriteCase{"a_failure_stops_with_its_errno", {{4}, {0, ENOSPC}}, false, "0123", ENOSPC},
        WriteCase{"a_call_that_writes_nothing_fails_instead_of_spinning", {{2}, {0}}, false, "01", EIO}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

TEST(SendAll, a_closed_peer_gives_epipe_not_sigpipe) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ::close(pair[1]);
    errno = 0;
    // SIGPIPE ends the process by default, so getting past this call already shows that it did not
    // strike.
    EXPECT_FALSE(send_all(pair[0], "hello"));
    EXPECT_EQ(errno, EPIPE);
    ::close(pair[0]);
}

} // namespace
} // namespace vt
