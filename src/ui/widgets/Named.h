#pragma once
// Widgets are made and named in one step: the tests and the saved layout find them by name.

#include <QString>

namespace zalogar::ui {

template <class T>
T* Named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

} // namespace zalogar::ui
