#include "core/CredentialStoreQueue.h"

#include <QAbstractEventDispatcher>

#include <deque>
#include <exception>

namespace {

struct Pending
{
    std::shared_ptr<KeychainWrapper> wrapper;
    QString key;
    CredentialStoreQueue::Operation operation;
    bool done = false;
    std::exception_ptr error;
    std::function<void()> wake;
};

using PendingPtr = std::shared_ptr<Pending>;

// GUI thread only, like every user of the credential store.
std::deque<PendingPtr> queue;
bool busy = false;
// The text the last operation read or wrote, valid only while operations
// are queued behind it; nothing is kept once the queue is empty.
bool known = false;
QString knownKey;
QString knownText;

void startNext();

void finish(const PendingPtr &p, std::exception_ptr error)
{
    if (error)
        known = false;
    p->done = true;
    p->error = error;
    queue.pop_front();
    busy = false;
    if (p->wake)
        p->wake();
    startNext();
}

void applyOperation(const PendingPtr &p, const QString &current)
{
    known = true;
    knownKey = p->key;
    knownText = current;
    CredentialStoreQueue::Change change;
    try {
        change = p->operation(current);
        if (change.write)
            KeychainWrapper::checkWriteValue(p->key, change.text);
    } catch (...) {
        finish(p, std::current_exception());
        return;
    }
    if (!change.write) {
        finish(p, nullptr);
        return;
    }
    const QString text = change.text;
    p->wrapper->startJob(KeychainWrapper::JobType::Write, p->key, text,
                         [p, text](const KeychainWrapper::JobResult &result) {
                             try {
                                 KeychainWrapper::evaluate(KeychainWrapper::JobType::Write, p->key, result);
                             } catch (...) {
                                 finish(p, std::current_exception());
                                 return;
                             }
                             known = true;
                             knownKey = p->key;
                             knownText = text;
                             finish(p, nullptr);
                         });
}

void startNext()
{
    if (busy)
        return;
    if (queue.empty()) {
        known = false;
        knownText.clear();
        return;
    }
    busy = true;
    const PendingPtr p = queue.front();
    if (known && knownKey == p->key) {
        applyOperation(p, knownText);
        return;
    }
    p->wrapper->startJob(KeychainWrapper::JobType::Read, p->key, QString(),
                         [p](const KeychainWrapper::JobResult &result) {
                             QString current;
                             try {
                                 current = KeychainWrapper::evaluate(KeychainWrapper::JobType::Read, p->key, result);
                             } catch (...) {
                                 finish(p, std::current_exception());
                                 return;
                             }
                             applyOperation(p, current);
                         });
}

} // namespace

void CredentialStoreQueue::run(const std::shared_ptr<KeychainWrapper> &wrapper, const QString &key,
                               const Operation &operation)
{
    auto p = std::make_shared<Pending>();
    p->wrapper = wrapper;
    p->key = key;
    p->operation = operation;
    queue.push_back(p);
    KeychainWrapper::waitFor(&p->done, [&p](std::function<void()> quit) {
        p->wake = quit;
        if (busy) {
            // Queued behind a running operation, perhaps from inside a posted
            // event: the running job's own start may be a posted event the
            // nested loop would not look at again until something new is
            // posted. Wake it, or both would wait for ever.
            if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
                dispatcher->wakeUp();
        }
        startNext();
    });
    p->wake = nullptr;
    if (p->error)
        std::rethrow_exception(p->error);
}
