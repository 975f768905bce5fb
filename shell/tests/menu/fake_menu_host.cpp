/*
 * Copies a menu model into a tree of nodes that tests can switch and inspect by identifier. All
 * nodes point at the host's two counters, so item updates are numbered in one sequence across the
 * tree and a chosen one can be refused. Installing replaces the whole tree.
 */
#include "fake_menu_host.hpp"

namespace vt::menu::testing {

FakeNode::FakeNode(const MenuEntry& entry, int* updates, int* fail_at)
    : m_entry(entry), m_updates(updates), m_fail_at(fail_at) {
    for (const auto& child : entry.children)
        m_children.push_back(std::make_unique<FakeNode>(child, updates, fail_at));
    // The child nodes now hold the children; keeping copies here would leave a second, stale
    // enabled state.
    m_entry.children.clear();
}

// The pointers stay owned by this node and die with the tree at the next install.
Result<std::vector<MenuNode*>> FakeNode::children() {
    std::vector<MenuNode*> nodes;
    for (auto& child : m_children)
        nodes.push_back(child.get());
    return nodes;
}

Result<void> FakeNode::set_enabled(bool enabled) {
    // A refused update is counted too: with 5 as the failing number the sixth call fails, and a
    // retry is number 6 and succeeds.
    if ((*m_updates)++ == *m_fail_at)
        return fail("item update refused");
    m_entry.enabled = enabled;
    return {};
}

const FakeNode* FakeNode::find(const std::string& id) const {
    if (m_entry.id == id)
        return this;
    for (const auto& child : m_children) {
        if (const FakeNode* found = child->find(id))
            return found;
    }
    return nullptr;
}

Result<void> FakeMenuHost::install(const MenuModel& model) {
    if (fail_install)
        return fail("menu install refused");
    // The model has a list of menus but no root, so a submenu without an identifier stands in for
    // the bar.
    MenuEntry root;
    root.kind = MenuEntry::Kind::Submenu;
    root.children = model.menus;
    m_root = std::make_unique<FakeNode>(root, &updates, &fail_update_at);
    ++installs;
    return {};
}

std::optional<bool> FakeMenuHost::enabled(const std::string& id) const {
    const FakeNode* node = m_root ? m_root->find(id) : nullptr;
    if (node == nullptr)
        return std::nullopt;
    return node->entry().enabled;
}

std::optional<std::string> FakeMenuHost::label(const std::string& id) const {
    const FakeNode* node = m_root ? m_root->find(id) : nullptr;
    if (node == nullptr)
        return std::nullopt;
    return node->entry().label;
}

// Needs an installed menu; an index past the bar throws from at().
std::string FakeMenuHost::menu_title(std::size_t index) const {
    auto bar = m_root->children();
    return static_cast<FakeNode*>(bar.value().at(index))->entry().label;
}

} // namespace vt::menu::testing
