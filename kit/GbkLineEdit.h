#pragma once

#include <QLineEdit>

// A one-line editor for a fixed-length text field: what is typed or pasted is kept within the
// field's bytes in GBK (never half a character), and the bytes used show at the right edge
// ("12/20") as the operator types.
class GbkLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit GbkLineEdit(int maxBytes, QWidget* parent = nullptr);
    int maxBytes() const { return maxBytes_; }
    int usedBytes() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void keepWithinLimit();

    int maxBytes_;
};
