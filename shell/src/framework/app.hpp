#pragma once

// The application: one window "main" with one web view on the app scheme,
// the IPC bridge, the plug-ins and the runtime. Built by AppBuilder; run()
// owns the main loop until the last window closes.
//
// Portable header: no GTK or WebKit here. Code that needs the native window
// or web view includes framework/gtk.app.hpp.

#include "common/ipc.hpp"
#include "common/result.hpp"
#include "framework/context.hpp"
#include "framework/dirs.hpp"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace vt {

class App;
class ResourceTable;
class Window;

// Runs once on the main thread after window "main" exists, before the main
// loop runs; the page is loading by then. A failure ends the process with a
// failure status.
using SetupHook = std::function<Result<void>(App&)>;

// The shell's own commands, given the application they run in. Answers false
// for a name it does not know (the framework then rejects with "Command " +
// name + " not found").
using AppCommandHandler = std::function<bool(App&, IpcCall, IpcReply)>;

// Sets, for this process and the web engine's processes it starts, what the
// engine reads from the environment, keeping any value the user gave. Call it
// first thing at start-up, before any thread exists.
void prepare_web_engine_environment();

class AppBuilder {
  public:
    // Creates the runtime and the event sink up front, so plug-ins can be
    // given them before the application exists.
    AppBuilder();
    // With a runtime of the caller's (tests that run the pool themselves).
    explicit AppBuilder(std::shared_ptr<Runtime> runtime);
    ~AppBuilder();
    AppBuilder(AppBuilder&&) noexcept;
    AppBuilder& operator=(AppBuilder&&) noexcept;

    // Plug-ins are initialised in the order they are registered.
    AppBuilder& plugin(std::shared_ptr<Plugin> plugin);
    AppBuilder& command_handler(AppCommandHandler handler);
    AppBuilder& setup(SetupHook hook);
    // Injected at document start into the top frame of every page load.
    AppBuilder& startup_script(std::string source);

    std::shared_ptr<Runtime> runtime() const;
    std::shared_ptr<EventSink> events() const;
    // Objects the page holds by id, shared by the plug-ins that hand them out
    // and the built-in "resources" group that closes them.
    std::shared_ptr<ResourceTable> resources() const;

    // Sets up the framework's built-in command groups (app, resources), then
    // initialises the plug-ins in order; the first failure is returned with
    // its description and nothing is shown. Must run on the main thread.
    Result<std::unique_ptr<App>> build(AppContext context);

    // The same without a display: plug-ins and commands work, but no window
    // or web view is ever created. For tests of commands and plug-ins.
    Result<std::unique_ptr<App>> build_headless(AppContext context);

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

class App {
  public:
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Starts loading the page, opens window "main" around it, calls the
    // set-up hook and runs the main loop.
    // Returns the process exit status (non-zero when set-up failed).
    int run();

    // Initialises the plug-in at once and routes "plugin:NAME|..." to it from
    // then on. Main thread only; usable from the set-up hook.
    Result<void> register_plugin(std::shared_ptr<Plugin> plugin);

    // JavaScript injected at document start into the top frame of every page
    // load. Each load installs the scripts there are when it starts, so one
    // added during set-up applies to the first load too.
    void add_startup_script(std::string source);

    // A WebKit editing command on the web view ("Copy", "Paste", "Undo",
    // "SelectAll", ...). Main thread only; ignored before the window exists.
    void execute_editing_command(const std::string& command);

    std::shared_ptr<Runtime> runtime() const;
    std::shared_ptr<EventSink> events() const;
    std::shared_ptr<ResourceTable> resources() const;
    const AppDirs& dirs() const;
    const AppContext& context() const;

    // The window with this label, or null for a label the application does
    // not have. Commands receive the calling window through it.
    Window* window(std::string_view label);

    // State kept for the life of the application, one value per type (the
    // menu's settings, for example); commands find it through the
    // application they receive. Any thread.
    template <typename T> void manage(std::shared_ptr<T> state) {
        std::lock_guard lock(m_states_mutex);
        m_states[std::type_index(typeid(T))] = std::move(state);
    }
    // Null when nothing of that type is managed.
    template <typename T> std::shared_ptr<T> state() const {
        std::lock_guard lock(m_states_mutex);
        auto found = m_states.find(std::type_index(typeid(T)));
        return found == m_states.end() ? nullptr : std::static_pointer_cast<T>(found->second);
    }

    struct Impl;
    Impl& impl() { return *m_impl; }

  private:
    friend class AppBuilder;
    explicit App(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
    mutable std::mutex m_states_mutex;
    std::map<std::type_index, std::shared_ptr<void>> m_states;
};

} // namespace vt
