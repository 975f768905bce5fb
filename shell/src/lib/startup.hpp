#pragma once

// The shell's entry: assembles the application and runs it.

#include "common/result.hpp"
#include "platform/secret_store.hpp"

namespace vt {

class App;

// Builds the application, runs the event loop and returns when the last
// window has closed. Start-up failures end the process with status 101.
void run();

// Runs once on the main thread after window "main" exists: the menu and the
// updater.
Result<void> setup_desktop_app(App& app);

// The Keychain stand-in, unless a development build names a directory for
// the file backend in VANTREL_SECRET_STORE_DIR (tests do, to keep away from
// the user's keyring).
SecretBackend desktop_secret_backend();

} // namespace vt
