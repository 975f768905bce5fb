#include "framework/reply.hpp"

#include "framework/ipc_frame.hpp"
#include "framework/ipc_message.hpp"

#include <atomic>
#include <exception>

namespace vt {

namespace {

class PendingReply {
  public:
    PendingReply(std::shared_ptr<Runtime> runtime, std::string command, std::function<void(std::string)> settle,
                 ReplyEncoding encoding)
        : m_runtime(std::move(runtime)), m_command(std::move(command)), m_settle(std::move(settle)),
          m_encoding(encoding) {}

    ~PendingReply() {
        if (!m_answered.load())
            send(fail("Command " + m_command + " ended without an answer"));
    }

    void answer(Result<Json> result) {
        if (m_answered.exchange(true))
            return;
        send(std::move(result));
    }

  private:
    void send(Result<Json> result) {
        // Encode here, on the caller's thread, to keep large answers off the
        // main thread.
        // Held weakly: a task finishing during shutdown must not be the one to
        // destroy the runtime, whose pools would then join their own thread.
        auto runtime = m_runtime.lock();
        if (!runtime)
            return;
        // settle holds the WebKit reply or request, which only the main
        // thread may release: it moves into the main-thread task instead of
        // staying here for whichever thread drops the last copy of the reply.
        std::string text;
        try {
            // A frame takes the answer's bytes over, so they are not held twice.
            text = m_encoding == ReplyEncoding::Frame ? encode_ipc_framed_reply(std::move(result))
                                                      : encode_ipc_reply(result);
        } catch (const std::exception& error) {
            // Out of memory for a large answer: the call fails, the shell goes on.
            text = encode_ipc_reply(fail(std::string("the answer could not be sent: ") + error.what()));
        }
        runtime->run_on_main([settle = std::move(m_settle), text = std::move(text)]() mutable {
            settle(std::move(text));
        });
    }

    std::weak_ptr<Runtime> m_runtime;
    std::string m_command;
    std::function<void(std::string)> m_settle;
    ReplyEncoding m_encoding;
    std::atomic<bool> m_answered{false};
};

} // namespace

IpcReply make_ipc_reply(std::shared_ptr<Runtime> runtime, std::string command,
                        std::function<void(std::string)> settle, ReplyEncoding encoding) {
    auto pending =
        std::make_shared<PendingReply>(std::move(runtime), std::move(command), std::move(settle), encoding);
    return [pending](Result<Json> result) { pending->answer(std::move(result)); };
}

} // namespace vt
