/*
 * Icon reads and changes go to a State held by shared pointer, so whoever created it can preset
 * icons and inspect the results while the sink uses it, and even after the sink is gone.
 */
#pragma once

#include "core/FolderIconSink.h"

#include <QMap>
#include <QStringList>

#include <memory>

// Folder icons kept in a map, with every write recorded.
class FakeFolderIconSink : public FolderIconSink
{
public:
    struct State
    {
        QMap<QString, QString> icons;
        QStringList writes; // "set <folder>" or "clear <folder>"
    };

    explicit FakeFolderIconSink(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    QString icon(const QString &folder) override { return m_state->icons.value(folder); }
    bool setIcon(const QString &folder, const QString &iconUri) override
    {
        m_state->icons.insert(folder, iconUri);
        m_state->writes << QStringLiteral("set ") + folder;
        return true;
    }
    bool clearIcon(const QString &folder) override
    {
        // Clearing a folder without an icon changes nothing in the map but is still recorded as a
        // write.
        m_state->icons.remove(folder);
        m_state->writes << QStringLiteral("clear ") + folder;
        return true;
    }

private:
    std::shared_ptr<State> m_state;
};
