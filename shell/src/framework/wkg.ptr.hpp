#pragma once

// Owning pointers for WebKit's reference-counted boxed kinds.

#include <memory>
#include <webkit2/webkit2.h>

namespace vt {

struct ScriptMessageReplyUnref {
    void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};
struct UserScriptUnref {
    void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};

using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

} // namespace vt
