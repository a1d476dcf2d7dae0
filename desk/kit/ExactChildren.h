#pragma once

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QList>
#include <QWidget>

/// The widgets below `form` whose class is exactly T, not a class derived
/// from it: the screens treat their plain edits, memos and boxes alike and
/// leave the special ones alone (the grid's in-place editor). The edit
/// inside a combo box or a date picker is part of that control, not one of
/// the screen's edits.
template <typename T> QList<T*> exactChildren(const QWidget* form)
{
    QList<T*> found;
    for (T* w : form->findChildren<T*>()) {
        if (w->metaObject() != &T::staticMetaObject)
            continue;
        const QWidget* owner = w->parentWidget();
        if (qobject_cast<const QComboBox*>(owner) || qobject_cast<const QAbstractSpinBox*>(owner))
            continue;
        found << w;
    }
    return found;
}
