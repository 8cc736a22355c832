#pragma once

#include <QString>

class ConfigurationManager;

// The string cipher of stored secrets (credential document, proxy password):
// AES-256-CBC with a fixed key and vector, lower-case hex cipher text. The
// key and vector are the settings "security/localValueKey" and
// "security/localValueIv"; their built-in values are the defaults.
class LocalValueCipher
{
public:
    // Throws std::runtime_error "Unable to encrypt".
    static QString encrypt(const QString &text);
    // Throws std::runtime_error "Unable to decrypt".
    static QString decrypt(const QString &text);

    // The tree the key and vector are read from; without one the built-in
    // values apply. Not owned; must outlive its use here.
    static void setConfiguration(const ConfigurationManager *config);

    static const char *const KeyPath;
    static const char *const IvPath;
    static const char *const DefaultKeyHex;
    static const char *const DefaultIvHex;
};
