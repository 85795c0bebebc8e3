/*
 * Builds a window's components from its table in one pass. Each row first finds its parent: the
 * window, a page of a tab control listed earlier, or another widget listed earlier. It then
 * creates the component of its kind with its initial text, and sets its name, geometry, form size,
 * font and visibility. Finally it records the component by name and in table order. The container
 * lookup reads the Form being built, so a container's row must come before the rows placed in it.
 * Rows with the same radio group number share one QButtonGroup through a map local to this call.
 */
#include "kit/Form.h"

#include "common/GbkText.h"
#include "kit/ButtonEx.h"
#include "kit/ChoiceboxEx.h"
#include "kit/EditboxEx.h"
#include "kit/LabelEx.h"
#include "kit/MinutesboxEx.h"
#include "kit/Paint.h"
#include "kit/PictureEx.h"
#include "kit/RadiobuttonsEx.h"
#include "kit/SelectthefolderEx.h"
#include "kit/Timer.h"
#include "kit/WindowEx.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>
#include <QWidget>

Form buildForm(WindowEx* window, std::span<const ComponentSpec> table)
{
    Form form;
    // Owned by the window, so they outlive a Form the caller dropped.
    QHash<int, QButtonGroup*> groups;

    for (const ComponentSpec& row : table) {
        // A null text counts as empty; the text is turned into GBK bytes once for every kind, and
        // QGroupBox and QLabel turn it back into a QString.
        const QString name = QString::fromUtf16(row.name);
        const QByteArray text = textToGbk(QString::fromUtf16(row.text ? row.text : u""));
        QObject* object = nullptr;
        QWidget* widget = nullptr;
        QWidget* parent = window;
        if (row.container) {
            // When the container's name is not found yet, or names a non-widget such as a Timer,
            // neither branch matches and parent stays the window.
            QObject* holder = form.byName_.value(QString::fromUtf16(row.container));
            if (auto* tabs = qobject_cast<SelectthefolderEx*>(holder))
                parent = tabs->page(row.page);
            else if (auto* box = qobject_cast<QWidget*>(holder))
                parent = box;
            Q_ASSERT_X(parent, "buildForm", "a container must be listed before its components");
            if (!parent)
                parent = window;
        }

        switch (row.kind) {
        case ComponentKind::Timer:
            // A timer is parented to the window even inside a container, and it gets no geometry
            // or font because widget stays null.
            object = new Timer(window);
            break;
        case ComponentKind::LabelEx: {
            auto* label = new LabelEx(parent);
            label->setCaption(text);
            object = widget = label;
            break;
        }
        case ComponentKind::ButtonEx: {
            auto* button = new ButtonEx(parent);
            button->setCaption(text);
            object = widget = button;
            break;
        }
        case ComponentKind::PictureEx:
            // A picture's initial content is file bytes, which the window sets itself.
            object = widget = new PictureEx(parent);
            break;
        case ComponentKind::ChoiceboxEx: {
            auto* box = new ChoiceboxEx(parent);
            box->setCaption(text);
            object = widget = box;
            break;
        }
        case ComponentKind::RadiobuttonsEx: {
            auto* radio = new RadiobuttonsEx(parent);
            radio->setCaption(text);
            if (row.radioGroup != 0) {
                // The reference into the hash lets the first radio of a group number create the
                // group and later ones join it; radios with group 0 join no QButtonGroup.
                QButtonGroup*& group = groups[row.radioGroup];
                if (!group)
                    group = new QButtonGroup(window);
                group->addButton(radio);
            }
            object = widget = radio;
            break;
        }
        case ComponentKind::EditboxEx: {
            auto* edit = new EditboxEx(parent);
            edit->setText(text);
            object = widget = edit;
            break;
        }
        case ComponentKind::MinutesboxEx: {
            auto* box = new MinutesboxEx(parent);
            box->setCaption(text);
            object = widget = box;
            break;
        }
        case ComponentKind::SelectthefolderEx: {
            auto* tabs = new SelectthefolderEx(parent);
            tabs->setFont(kitFont(row.font));
            // The split works on GBK bytes: "A|B" gives two pages, and an empty text gives one
            // page with an empty caption.
            for (const QByteArray& page : text.split('|'))
                tabs->addPage(page);
            object = widget = tabs;
            break;
        }
        case ComponentKind::GroupBox:
            object = widget = new QGroupBox(gbkToText(text), parent);
            break;
        case ComponentKind::Label:
            object = widget = new QLabel(gbkToText(text), parent);
            break;
        case ComponentKind::ProcessBar: {
            auto* bar = new QProgressBar(parent);
            bar->setRange(0, 100);
            bar->setValue(0);
            object = widget = bar;
            break;
        }
        case ComponentKind::Grid:
            object = widget = new QTableView(parent);
            break;
        }
        // All listed kinds set object, so only a kind outside the enum skips the row; it is then
        // neither named nor recorded.
        if (!object)
            continue;

        object->setObjectName(name);
        if (widget) {
            widget->setGeometry(row.x, row.y, row.w, row.h);
            // formScale divides the current size by this one, taking the smaller ratio: a 100×20
            // row later resized to 150×40 paints at scale 1.5.
            widget->setProperty(kFormSizeProperty, QSize(row.w, row.h));
            widget->setFont(kitFont(row.font));
            // Explicitly hidden before the window first shows, so it never flashes up.
            widget->setHidden(!row.shown);
            // Each row goes beneath the ones before it: the table lists topmost first.
            widget->lower();
        }
        // A repeated name replaces the earlier entry in byName_, but both objects stay in
        // inOrder_.
        form.byName_.insert(name, object);
        form.inOrder_.append(object);
    }
    return form;
}
