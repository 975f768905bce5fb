/*
 * Keeps shared objects under numbers the page can hold, with one mutex guarding both the counter
 * and the map. Removal goes through take, and close is a take whose result is dropped.
 */
#include "framework/plugins/support/resource_table.hpp"

#include <string>

namespace vt {

std::uint32_t ResourceTable::add(std::shared_ptr<Resource> resource) {
    std::lock_guard lock(m_mutex);
    const std::uint32_t rid = m_next++;
    m_resources.emplace(rid, std::move(resource));
    return rid;
}

std::shared_ptr<Resource> ResourceTable::take(std::uint32_t rid) {
    std::lock_guard lock(m_mutex);
    auto found = m_resources.find(rid);
    if (found == m_resources.end())
        return nullptr;
    // Moved out before erase invalidates the iterator; if this was the last owner, the object dies
    // after the lock is released.
    auto resource = std::move(found->second);
    m_resources.erase(found);
    return resource;
}

Result<void> ResourceTable::close(std::uint32_t rid) {
    if (!take(rid))
        return fail("resource id " + std::to_string(rid) + " is invalid");
    return {};
}

std::shared_ptr<Resource> ResourceTable::find(std::uint32_t rid) const {
    std::lock_guard lock(m_mutex);
    auto found = m_resources.find(rid);
    return found == m_resources.end() ? nullptr : found->second;
}

} // namespace vt
