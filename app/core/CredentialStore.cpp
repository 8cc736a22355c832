/*
 * Keeps passwords, kestrix values and sync setting keys as encrypted values in one text document.
 * Every access goes through CredentialStoreQueue::run(), whose callback gets the current text and
 * returns a Change. Writers parse that text, alter one item and hand back the whole document;
 * readers copy the text out and return an empty Change. Nothing is cached here, so each call
 * parses the document anew.
 */
#include "core/CredentialStore.h"

#include "core/AppLocations.h"
#include "core/CredentialStoreQueue.h"
#include "core/KeychainWrapper.h"
#include "core/LocalValueCipher.h"
#include "core/UclStore.h"

#include <stdexcept>

namespace {

// Called before the queue is entered, so an empty id throws without the document being touched.
void checkIds(const QString &serverId, const QString &accountName)
{
    if (serverId.isEmpty())
        throw std::invalid_argument("serverId empty");
    if (accountName.isEmpty())
        throw std::invalid_argument("accountName is empty");
}

using Change = CredentialStoreQueue::Change;

// Marks the document as changed and carries its full new text. Callbacks with nothing to store
// return Change{} instead.
Change writeOut(const UclStore &store)
{
    return Change{true, store.toString()};
}

} // namespace

CredentialStore::CredentialStore(AppLocations *locations)
    : CredentialStore(locations, std::make_shared<KeychainWrapper>(locations))
{
}

// The locations pointer is kept and used on each access, so it must outlive this object.
CredentialStore::CredentialStore(AppLocations *locations, std::shared_ptr<KeychainWrapper> keychain)
    : locations(locations)
    , keychain(std::move(keychain))
{
}

QString CredentialStore::documentKey() const
{
    return locations->ucListFilePath();
}

QString CredentialStore::readDocument()
{
    QString text;
    // The callback fills a local by reference, so this relies on run() calling it before it
    // returns.
    CredentialStoreQueue::run(keychain, documentKey(), [&text](const QString &current) {
        text = current;
        return Change{};
    });
    return text;
}

// The field is a pointer to a member of UclEntry, so one function serves both the password and the
// kestrix value. An unknown account gives a null string.
QString CredentialStore::loadValue(const QString &serverId, const QString &accountName, Field field)
{
    const UclStore store = UclStore::parse(readDocument());
    const auto it = store.entries.constFind(UclStore::AccountId(serverId, accountName));
    if (it == store.entries.constEnd())
        return QString();
    return LocalValueCipher::decrypt((*it).*field);
}

void CredentialStore::saveValue(const QString &serverId, const QString &accountName, Field field,
                                const QString &plainText)
{
    checkIds(serverId, accountName);
    // Encrypted before the queue is entered: if this throws, the document is unchanged.
    const QString cipherText = LocalValueCipher::encrypt(plainText);
    CredentialStoreQueue::run(keychain, documentKey(), [&](const QString &current) {
        // Parsed inside the callback so that the change builds on the text as it is now. A copy
        // from an earlier readDocument() could undo what was written since.
        UclStore store = UclStore::parse(current);
        const UclStore::AccountId id(serverId, accountName);
        auto it = store.entries.find(id);
        // A new account starts with both values empty; only the requested one is then filled.
        if (it == store.entries.end())
            it = store.entries.insert(id, UclEntry(serverId, accountName, QString(), QString()));
        (*it).*field = cipherText;
        return writeOut(store);
    });
}

// Empties one value and keeps the entry, so removing the password leaves the kestrix value in
// place. removeAccount() drops both.
void CredentialStore::removeValue(const QString &serverId, const QString &accountName, Field field)
{
    checkIds(serverId, accountName);
    CredentialStoreQueue::run(keychain, documentKey(), [&](const QString &current) {
        UclStore store = UclStore::parse(current);
        auto it = store.entries.find(UclStore::AccountId(serverId, accountName));
        if (it == store.entries.end())
            return Change{};
        ((*it).*field).clear();
        return writeOut(store);
    });
}

QString CredentialStore::loadPassword(const QString &serverId, const QString &accountName)
{
    // Reading a password with an empty id throws, while loadKestrixValue() returns an empty string
    // for the same input.
    checkIds(serverId, accountName);
    return loadValue(serverId, accountName, &UclEntry::pw);
}

void CredentialStore::savePassword(const QString &serverId, const QString &accountName, const QString &password)
{
    saveValue(serverId, accountName, &UclEntry::pw, password);
}

void CredentialStore::removePassword(const QString &serverId, const QString &accountName)
{
    removeValue(serverId, accountName, &UclEntry::pw);
}

QString CredentialStore::loadKestrixValue(const QString &serverId, const QString &accountName)
{
    if (serverId.isEmpty() || accountName.isEmpty())
        return QString();
    return loadValue(serverId, accountName, &UclEntry::kestrix);
}

void CredentialStore::saveKestrixValue(const QString &serverId, const QString &accountName, const QString &value)
{
    saveValue(serverId, accountName, &UclEntry::kestrix, value);
}

void CredentialStore::removeKestrixValue(const QString &serverId, const QString &accountName)
{
    removeValue(serverId, accountName, &UclEntry::kestrix);
}

void CredentialStore::removeAccount(const QString &serverId, const QString &accountName)
{
    checkIds(serverId, accountName);
    CredentialStoreQueue::run(keychain, documentKey(), [&](const QString &current) {
        UclStore store = UclStore::parse(current);
        // Nothing removed means nothing to write. The sync setting keys are held in localKeys and
        // are not affected.
        if (store.entries.remove(UclStore::AccountId(serverId, accountName)) == 0)
            return Change{};
        return writeOut(store);
    });
}

QByteArray CredentialStore::loadSyncSettingKey(int syncSettingId)
{
    const UclStore store = UclStore::parse(readDocument());
    const auto it = store.localKeys.constFind(syncSettingId);
    if (it == store.localKeys.constEnd())
        return QByteArray();
    // Undoes the hex form used for saving. An unknown id has already returned an empty array
    // above.
    return QByteArray::fromHex(LocalValueCipher::decrypt(*it).toLatin1());
}

void CredentialStore::saveSyncSettingKey(int syncSettingId, const QByteArray &key)
{
    // The cipher takes text, so the raw bytes are turned into hex first: the bytes 0a ff become
    // "0aff".
    const QString cipherText = LocalValueCipher::encrypt(QString::fromLatin1(key.toHex()));
    CredentialStoreQueue::run(keychain, documentKey(), [&](const QString &current) {
        UclStore store = UclStore::parse(current);
        // Replaces a key already stored under this id.
        store.localKeys.insert(syncSettingId, cipherText);
        return writeOut(store);
    });
}
