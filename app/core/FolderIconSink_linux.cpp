// GIO first: its headers use a member called "signals".
#include <gio/gio.h>

#include "core/FolderIconSink.h"

#include <QFile>

namespace {

// GIO's "metadata::custom-icon", which GNOME Files and its kin honour. The
// metadata store keeps it outside the folder, so nothing enters the synced tree.
const char *const attribute = "metadata::custom-icon";

class GioFolderIconSink : public FolderIconSink
{
public:
    QString icon(const QString &folder) override
    {
        GFile *file = g_file_new_for_path(QFile::encodeName(folder).constData());
        GFileInfo *info = g_file_query_info(file, attribute, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
        QString result;
        if (info) {
            if (const char *value = g_file_info_get_attribute_string(info, attribute))
                result = QString::fromUtf8(value);
            g_object_unref(info);
        }
        g_object_unref(file);
        return result;
    }

    bool setIcon(const QString &folder, const QString &iconUri) override
    {
        return set(folder, G_FILE_ATTRIBUTE_TYPE_STRING, iconUri.toUtf8());
    }

    bool clearIcon(const QString &folder) override { return set(folder, G_FILE_ATTRIBUTE_TYPE_INVALID, {}); }

private:
    bool set(const QString &folder, GFileAttributeType type, const QByteArray &value)
    {
        GFile *file = g_file_new_for_path(QFile::encodeName(folder).constData());
        GError *error = nullptr;
        gpointer data = type == G_FILE_ATTRIBUTE_TYPE_STRING ? const_cast<char *>(value.constData()) : nullptr;
        const bool ok = g_file_set_attribute(file, attribute, type, data, G_FILE_QUERY_INFO_NONE, nullptr, &error);
        if (!ok) {
            // Without a metadata store every folder fails alike: that is said once.
            const bool noStore = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED);
            if (!noStore || !storeMissingReported) {
                qWarning("FolderIconSink: cannot set the icon of '%s': %s", qUtf8Printable(folder),
                         error ? error->message : "?");
            }
            storeMissingReported = storeMissingReported || noStore;
            g_clear_error(&error);
        }
        g_object_unref(file);
        return ok;
    }

    bool storeMissingReported = false;
};

} // namespace

std::unique_ptr<FolderIconSink> FolderIconSink::create()
{
    return std::make_unique<GioFolderIconSink>();
}
