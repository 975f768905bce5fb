#pragma once

// Objects the page refers to by number between calls (a pending request, a
// response body, an offered update). Closing an id frees its object; an
// object in use by a running task lives until that task lets go of it.

#include "common/result.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace vt {

class Resource {
  public:
    virtual ~Resource() = default;
};

class ResourceTable {
  public:
    std::uint32_t add(std::shared_ptr<Resource> resource);

    template <typename T> std::shared_ptr<T> get(std::uint32_t rid) const {
        return std::dynamic_pointer_cast<T>(find(rid));
    }

    // Removes and answers the object; null when there is none.
    std::shared_ptr<Resource> take(std::uint32_t rid);

    // Fails with "resource id N is invalid" when there is none.
    Result<void> close(std::uint32_t rid);

  private:
    std::shared_ptr<Resource> find(std::uint32_t rid) const;

    mutable std::mutex m_mutex;
    std::uint32_t m_next = 1;
    std::map<std::uint32_t, std::shared_ptr<Resource>> m_resources;
};

} // namespace vt
