#pragma once

#include <QFrame>

// Sub-tabs of the file-safe page, by index.
enum FILE_SAFE_TAB { FILE_SAFE_TAB_ACTIVITY = 0, FILE_SAFE_TAB_FOLDERS = 1 };

// The file-safe page as the main page sees it; the sync views implement it.
class IMainFileSafeView : public QFrame
{
    Q_OBJECT
public:
    explicit IMainFileSafeView(QWidget *parent = nullptr)
        : QFrame(parent)
    {
    }
    ~IMainFileSafeView() override = default;

signals:
    void attentionCountChanged(int syncSettingsAttentionCount);
    void syncAllRequested();
    void cancelRequested();

public slots:
    virtual void setSelectedTab(FILE_SAFE_TAB tab) = 0;
    virtual void cleanup() = 0;
};
