#pragma once

#include "kit/KitFont.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <span>

class WindowEx;

enum class ComponentKind {
    Timer,
    LabelEx,
    ButtonEx,
    PictureEx,
    ChoiceboxEx,
    RadiobuttonsEx,
    EditboxEx,
    MinutesboxEx,      // container
    SelectthefolderEx, // container; its text lists the page captions separated by "|"
    // The window framework's own units.
    GroupBox,   // container (QGroupBox)
    Label,      // QLabel
    ProcessBar, // QProgressBar, range 0 to 100
    Grid,       // QTableView; the window sets its model
};

// One row of a window's component table. The table lists the form's components topmost
// first; the builder stacks them so.
struct ComponentSpec {
    ComponentKind kind;
    const char16_t* name;
    int x = 0, y = 0, w = 0, h = 0;
    const char16_t* text = u""; // initial caption or text
    FontSpec font{};
    bool shown = true;
    // Radios with the same nonzero group check exclusively; those with none, as Qt's radios do:
    // exclusively with the other radios of their container that have none.
    int radioGroup = 0;
    // The container the component is placed in (a row above it); nullptr: the window. For a
    // tab control, `page` names the page (0-based).
    const char16_t* container = nullptr;
    int page = 0;
};

// The components of one built window, by control name (each component's objectName). Texts
// are GBK bytes; they become QString only where they are painted or typed. "visible" is
// !isHidden(), "disabled" is !isEnabled().
class Form {
public:
    template <class T> T* get(const QString& name) const { return qobject_cast<T*>(byName_.value(name)); }
    QObject* find(const QString& name) const { return byName_.value(name); }
    const QList<QObject*>& inOrder() const { return inOrder_; }

private:
    friend Form buildForm(WindowEx*, std::span<const ComponentSpec>);
    QHash<QString, QObject*> byName_;
    QList<QObject*> inOrder_;
};

// Creates the table's components on the window, in form order: places (within their container),
// sizes, fonts, initial texts and visibility as listed.
Form buildForm(WindowEx* window, std::span<const ComponentSpec> table);
