/*
 * Watches the traffic of a FUSE device to learn which open file belongs to which node, and adds a
 * file handle to attribute requests that lack one. noteRequest records an open under its request
 * number; noteReply matches the reply by that number and stores the node's file as a weak
 * reference. For a later GETATTR or SETATTR, lend makes a temporary handle that lives until the
 * reply with the same number passes. All sessions share one state under one mutex, with the device
 * descriptor as part of each key.
 */
#include "OpenNodes.h"

#include "FuseDriverImpl.h"

#include <linux/fuse.h>
#include <sys/uio.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace orbelin::daemon {

namespace {

using Key = std::pair<int, std::uint64_t>;

struct State
{
    std::mutex mutex;
    // Opens awaiting their reply, by request: the node (0: in the reply).
    std::map<Key, std::uint64_t> opening;
    // The open file of each node.
    std::map<Key, std::weak_ptr<SharedFile>> nodes;
    // Number of nodes left by the last clean-up, from which learn derives when the next one is
    // due.
    std::size_t prunedAt = 0;
    // Handles lent to requests, until their reply.
    std::map<Key, std::unique_ptr<OpenFile>> lent;
};

State &state()
{
    static State s;
    return s;
}

// A handle of the node's open file for the request, or 0.
std::uint64_t lend(int device, const fuse_in_header &header)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.nodes.find(Key(device, header.nodeid));
    if (it == s.nodes.end())
        return 0;
    auto shared = it->second.lock();
    // The last open is gone, so the node is dropped and the request goes on without a handle.
    if (!shared) {
        s.nodes.erase(it);
        return 0;
    }
    // Holds a strong reference, so the file stays open while the request is served even if its
    // last real open is released meanwhile.
    auto handle = std::make_unique<OpenFile>(std::move(shared));
    const auto fh = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle.get()));
    s.lent[Key(device, header.unique)] = std::move(handle);
    return fh;
}

// Expects the caller to hold the mutex. The handle number is the address of a FuseHandle, which is
// an OpenFile unless it is marked as a folder.
void learn(State &s, int device, std::uint64_t node, std::uint64_t fh)
{
    const auto *handle = reinterpret_cast<const FuseHandle *>(static_cast<std::uintptr_t>(fh));
    if (!handle || handle->isDir || node == 0)
        return;
    s.nodes[Key(device, node)] = static_cast<const OpenFile *>(handle)->shared;
    // Expired nodes are swept only once the map has outgrown twice its last swept size plus 64,
    // which keeps the cost per open low. The first sweep comes at 65 nodes; if 40 survive, the
    // next comes at 145.
    if (s.nodes.size() > 2 * s.prunedAt + 64) {
        for (auto it = s.nodes.begin(); it != s.nodes.end();)
            it = it->second.expired() ? s.nodes.erase(it) : std::next(it);
        s.prunedAt = s.nodes.size();
    }
}

} // namespace

void OpenNodes::noteRequest(int device, void *request, long length)
{
    if (length < static_cast<long>(sizeof(fuse_in_header)))
        return;
    auto *header = static_cast<fuse_in_header *>(request);
    char *args = static_cast<char *>(request) + sizeof(fuse_in_header);
    const auto argLength = static_cast<std::size_t>(length) - sizeof(fuse_in_header);
    switch (header->opcode) {
    case FUSE_OPEN:
    case FUSE_CREATE: {
        State &s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        // The node in a CREATE request is the parent folder; the new file's node is known only
        // from the reply, hence the 0.
        s.opening[Key(device, header->unique)] = header->opcode == FUSE_OPEN ? header->nodeid : 0;
        break;
    }
    case FUSE_GETATTR: {
        if (argLength < sizeof(fuse_getattr_in))
            return;
        auto *in = reinterpret_cast<fuse_getattr_in *>(args);
        if (in->getattr_flags & FUSE_GETATTR_FH)
            return;
        if (const std::uint64_t fh = lend(device, *header)) {
            // The flag and the handle belong together: the handle field counts only when the flag
            // is set.
            in->getattr_flags |= FUSE_GETATTR_FH;
            in->fh = fh;
        }
        break;
    }
    case FUSE_SETATTR: {
        if (argLength < sizeof(fuse_setattr_in))
            return;
        auto *in = reinterpret_cast<fuse_setattr_in *>(args);
        if (in->valid & FATTR_FH)
            return;
        if (const std::uint64_t fh = lend(device, *header)) {
            in->valid |= FATTR_FH;
            in->fh = fh;
        }
        break;
    }
    default:
        break;
    }
}

void OpenNodes::noteReply(int device, const struct iovec *iov, int count)
{
    if (count < 1 || iov[0].iov_len < sizeof(fuse_out_header))
        return;
    const auto *header = static_cast<const fuse_out_header *>(iov[0].iov_base);
    const Key key(device, header->unique);
    // Declared outside the locked block, so that the early returns in it also unlock before the
    // handle is destroyed.
    std::unique_ptr<OpenFile> returned;
    State &s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        const auto lent = s.lent.find(key);
        if (lent != s.lent.end()) {
            returned = std::move(lent->second);
            s.lent.erase(lent);
        }
        const auto opening = s.opening.find(key);
        if (opening == s.opening.end())
            return;
        std::uint64_t node = opening->second;
        s.opening.erase(opening);
        if (header->error != 0)
            return;
        // The reply's body may be spread over several pieces, so it is joined before the
        // structures are copied out.
        std::vector<char> body;
        for (int i = 1; i < count; ++i) {
            const auto *bytes = static_cast<const char *>(iov[i].iov_base);
            body.insert(body.end(), bytes, bytes + iov[i].iov_len);
        }
        std::size_t at = 0;
        // A CREATE reply carries the entry and then the open result; an OPEN reply has the open
        // result alone, at offset 0.
        if (node == 0) {
            if (body.size() < sizeof(fuse_entry_out))
                return;
            fuse_entry_out entry;
            std::memcpy(&entry, body.data(), sizeof entry);
            node = entry.nodeid;
            at = sizeof entry;
        }
        if (body.size() < at + sizeof(fuse_open_out))
            return;
        fuse_open_out open;
        std::memcpy(&open, body.data() + at, sizeof open);
        learn(s, device, node, open.fh);
    }
    // The last user of a file closed meanwhile closes it, outside the lock.
    returned.reset();
}

void OpenNodes::forget(int device)
{
    State &s = state();
    // Declared before the lock and therefore destroyed after it is released: dropping a handle may
    // close a file and store its changes, which should not happen under the mutex.
    std::map<Key, std::unique_ptr<OpenFile>> lent;
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto it = s.opening.begin(); it != s.opening.end();)
        it = it->first.first == device ? s.opening.erase(it) : std::next(it);
    for (auto it = s.nodes.begin(); it != s.nodes.end();)
        it = it->first.first == device ? s.nodes.erase(it) : std::next(it);
    for (auto it = s.lent.begin(); it != s.lent.end();) {
        if (it->first.first == device) {
            lent[it->first] = std::move(it->second);
            it = s.lent.erase(it);
        } else {
            ++it;
        }
    }
    s.prunedAt = s.nodes.size();
}

} // namespace orbelin::daemon
