#pragma once

#include <QList>
#include <QWidget>

/// The widgets below `form` whose class is exactly T, not a class derived
/// from it: the screens treat their plain edits, memos and boxes alike and
/// leave the special ones (the grid's in-place editor, a combo box's own
/// edit) alone.
template <typename T> QList<T*> exactChildren(const QWidget* form)
{
    QList<T*> found;
    for (T* w : form->findChildren<T*>())
        if (w->metaObject() == &T::staticMetaObject)
            found << w;
    return found;
}
