#pragma once

#include <QStyledItemDelegate>

// The grid's in-place editor: a one-line box that keeps a cell within its 20 bytes and shows
// how many are used.
class FieldDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
};
