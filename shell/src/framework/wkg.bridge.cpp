/*
 * Receives the page's JSON calls as script messages and hands them to the router. A message must
 * be a string that decodes; otherwise the failure is answered at once and nothing is routed. A
 * decoded one becomes an IpcCall whose caller is built from the web view and the message's token,
 * and the router's answer returns through the same message's reply.
 */
#include "framework/bridge_script.hpp"
#include "framework/gtk.app_impl.hpp"
#include "framework/ipc_message.hpp"
#include "framework/reply.hpp"
#include "framework/schemes.hpp"
#include "framework/wkg.ptr.hpp"

#include <jsc/jsc.h>

namespace vt {

namespace {

void return_text(WebKitScriptMessageReply* reply, JSCContext* context, std::string text) {
    auto bytes = gbytes_owning(std::move(text));
    GObjectPtr<JSCValue> value(jsc_value_new_string_from_bytes(context, bytes.get()));
    webkit_script_message_reply_return_value(reply, value.get());
}

gboolean on_ipc_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                        gpointer data) {
    auto& impl = *static_cast<App::Impl*>(data);
    JSCContext* context = jsc_value_get_context(value);
    if (!jsc_value_is_string(value)) {
        return_text(reply, context, encode_ipc_reply(fail("invalid IPC message: not a string")));
        return TRUE;
    }
    GCharPtr text(jsc_value_to_string(value));
    auto message = decode_ipc_message(text.get());
    if (!message) {
        return_text(reply, context, encode_ipc_reply(fail(message.error())));
        return TRUE;
    }

    IpcCall call;
    call.command = std::move(message->command);
    call.payload.json = std::move(message->payload);
    call.headers = std::move(message->headers);
    call.caller = impl.caller(impl.web_view, message->token);

    // The answer may come after this handler has returned, so the callback holds references of its
    // own to the reply and to the context needed to build the answer's string.
    auto held_reply = std::shared_ptr<WebKitScriptMessageReply>(webkit_script_message_reply_ref(reply),
                                                                ScriptMessageReplyUnref());
    auto held_context = std::shared_ptr<JSCContext>(ref_object(context).release(), GObjectUnref());
    impl.route(std::move(call), [held_reply, held_context](std::string answer) {
        return_text(held_reply.get(), held_context.get(), std::move(answer));
    });
    return TRUE;
}

} // namespace

// The signals carry a plain pointer to impl, so impl must outlive the content manager's use of it.
void install_ipc_bridge(App::Impl& impl) {
    std::string handler(ipc_handler_name);
    webkit_user_content_manager_register_script_message_handler_with_reply(impl.content_manager.get(),
                                                                           handler.c_str(), nullptr);
    // The part after "::" limits the signal to messages posted to this one handler.
    std::string signal = "script-message-with-reply-received::" + handler;
    g_signal_connect(impl.content_manager.get(), signal.c_str(), G_CALLBACK(on_ipc_message), &impl);
    // Ahead of every other script, which may use it.
    impl.renew_ipc_token();
}

} // namespace vt
