/*
 * Each edited cell gets a fresh GbkLineEdit, limited by kParticipantFieldSize, named, and owned by
 * the given parent.
 */
#include "register/FieldDelegate.h"

#include "common/Participant.h"
#include "kit/GbkLineEdit.h"

QWidget* FieldDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new GbkLineEdit(kParticipantFieldSize, parent);
    editor->setObjectName(QStringLiteral("表格1_编辑"));
    return editor;
}
