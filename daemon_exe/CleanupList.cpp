/*
 * Keeps non-empty callables and runs them from the destructor.
 */
#include "CleanupList.h"

namespace orbelin::daemon {

CleanupList::CleanupList(std::function<void()> first)
{
    add(std::move(first));
}

CleanupList::~CleanupList()
{
    // Last acquired, first released.
    for (auto it = m_actions.rbegin(); it != m_actions.rend(); ++it) {
        // A throwing action must not leave the destructor, which would terminate the program, nor
        // keep the remaining ones from running.
        try {
            (*it)();
        } catch (...) {
        }
    }
}

void CleanupList::add(std::function<void()> action)
{
    if (action)
        m_actions.push_back(std::move(action));
}

} // namespace orbelin::daemon
