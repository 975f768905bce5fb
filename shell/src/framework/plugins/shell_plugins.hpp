#pragma once

// Wiring of the shell's plug-ins into start-up: the deep-link hand-over
// before anything starts, registration in the required order with their page
// start-up scripts, the menu and updater steps of set-up, and the menu
// command bodies.

#include "common/result.hpp"
#include "framework/app.hpp"
#include "lib/desktop_commands.hpp"
#include "platform/development_build.hpp"
#include "platform/dialogs.hpp"

#include <memory>

namespace vt {

class SqlPlugin;

// A launch carrying "vantrel:" links gives them to the listening copy; true
// when it took them and this process has nothing more to do, false when this
// launch keeps them and starts. Fails when they were sent but not confirmed:
// they may have arrived, so this launch must not open them too.
Result<bool> hand_deep_links_to_running_copy();

// Registers deep link, dialog, HTTP, opener and process, in this order. The
// SQL plug-in is registered by the caller right after; restart closes its
// offline database first.
void register_shell_plugins(AppBuilder& builder, std::shared_ptr<SqlPlugin> sql,
                            DevelopmentBuild development);

// Once the application exists: the HTTP and opener scopes come from its
// capability. Until then both refuse every URL.
void attach_shell_plugins(App& app);

// Set-up: the native menu in English with the start actions, its state and
// click handler, the development builds' menu test hook under automation,
// then the updater plug-in.
Result<void> setup_menu_and_updater(App& app);

// The one dialog backend of this process, shared by the dialog plug-in and
// the commands that show dialogs (scripted answers form one queue).
std::shared_ptr<DialogBackend> shell_dialog_backend(DevelopmentBuild development);

// desktop_set_menu_locale and desktop_set_menu_enabled.
Result<void> register_menu_command_bodies(DesktopCommands& commands);

// desktop_save_export and desktop_export_pdf, with the dialog plug-in's
// dialogs and save record and the application's web view for printing.
Result<void> register_export_commands(DesktopCommands& commands);

} // namespace vt
