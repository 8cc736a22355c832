#pragma once

#include <QString>
#include <QStringList>

#include <openssl/evp.h>

// Stateless file operations: checksum texts ("sha256:" and the lower-case hex
// digest), numbered copies of rotated files, moving and deleting files.
namespace FileUtil {

enum CheckSumType {
    CheckSumNone = 0,
    CheckSumMd5 = 1,
    CheckSumSha1 = 2,
    CheckSumSha256 = 3,
    CheckSumSha512 = 4,
};

bool isEmptyCheckSum(const QString &text);
QString checkSumAlgorithm(const QString &text);
bool isSameCheckSumAlgorithm(const QString &a, const QString &b);
CheckSumType checkSumTypeFromName(const QString &name);
// The digest that makes checksums of the type; null for CheckSumNone.
const EVP_MD *digestOf(CheckSumType type);
QString calculateCheckSum(CheckSumType type, const QString &path);
QString calculateCheckSumByName(const QString &algorithmName, const QString &path);

// Keeps count numbered copies (path.1 newest ... path.count oldest).
void rotateFiles(const QString &path, int count);
// Removes path.1, path.2, ... up to the first missing number.
bool deleteRotatedFiles(const QString &path);
bool deleteFile(const QString &path);
// Never creates folders and never overwrites.
bool moveFile(const QString &from, const QString &to);

} // namespace FileUtil

// Diagnostic tokens about a path and its volume, for log lines.
QStringList describePath(const QString &path);
