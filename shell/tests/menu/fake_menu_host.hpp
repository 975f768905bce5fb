#pragma once

// An installed menu held in memory: the same tree a toolkit backend would
// build, with a switch that makes item updates fail part-way.

#include "lib/menu_state.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vt::menu::testing {

class FakeNode final : public MenuNode {
  public:
    FakeNode(const MenuEntry& entry, int* updates, int* fail_at);
    std::string id() const override { return m_entry.id; }
    bool is_submenu() const override { return m_entry.kind == MenuEntry::Kind::Submenu; }
    Result<std::vector<MenuNode*>> children() override;
    Result<void> set_enabled(bool enabled) override;

    const MenuEntry& entry() const { return m_entry; }
    const FakeNode* find(const std::string& id) const;

  private:
    MenuEntry m_entry;
    std::vector<std::unique_ptr<FakeNode>> m_children;
    int* m_updates;
    int* m_fail_at;
};

class FakeMenuHost final : public MenuHost {
  public:
    Result<void> install(const MenuModel& model) override;
    MenuNode* application_menu() override { return m_root.get(); }

    // Enabled state of the installed item with this identifier.
    std::optional<bool> enabled(const std::string& id) const;
    std::optional<std::string> label(const std::string& id) const;
    std::string menu_title(std::size_t index) const;

    int installs = 0;
    bool fail_install = false;
    // The item update with this 0-based number fails once; -1: none fails.
    int fail_update_at = -1;
    int updates = 0;

  private:
    std::unique_ptr<FakeNode> m_root;
};

} // namespace vt::menu::testing
