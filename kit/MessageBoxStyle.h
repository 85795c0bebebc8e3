#pragma once

#include <QProxyStyle>

// What the program's message boxes draw differently from the platform: icons in the skin's red
// and gold, at a size that grows with the text.
class MessageBoxStyle : public QProxyStyle {
public:
    explicit MessageBoxStyle(int iconSize);
    int iconSize() const { return iconSize_; }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override;

private:
    int iconSize_;
};
