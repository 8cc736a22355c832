#pragma once

#include <QProxyStyle>

// Answers the message-box icons with the brand's pictures; everything else
// comes from the platform style.
class ProxyStyle : public QProxyStyle
{
    Q_OBJECT
public:
    ProxyStyle();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
