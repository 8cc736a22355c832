#pragma once

#include <functional>
#include <vector>

namespace orbelin::daemon {

// Release actions an operation registers as it acquires things; each runs
// exactly once when the list goes away, also on an exception.
class CleanupList
{
public:
    CleanupList() = default;
    explicit CleanupList(std::function<void()> first);
    ~CleanupList();
    CleanupList(const CleanupList &) = delete;
    CleanupList &operator=(const CleanupList &) = delete;

    void add(std::function<void()> action);

private:
    std::vector<std::function<void()>> m_actions;
};

} // namespace orbelin::daemon
