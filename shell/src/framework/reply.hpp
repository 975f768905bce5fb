#pragma once

// Turns a transport's "settle on the main thread" into an IpcReply that any
// thread may call once.

#include "common/ipc.hpp"

#include <functional>
#include <memory>
#include <string>

namespace vt {

// How an answer travels: as JSON text, or as a binary frame (see
// ipc_frame.hpp) for calls that carry file contents.
enum class ReplyEncoding { Text, Frame };

// settle receives the encoded reply (see encode_ipc_reply) on the main thread.
// A reply dropped without an answer rejects, so the page's promise never
// hangs on a lost call.
IpcReply make_ipc_reply(std::shared_ptr<Runtime> runtime, std::string command,
                        std::function<void(std::string)> settle, ReplyEncoding encoding = ReplyEncoding::Text);

} // namespace vt
