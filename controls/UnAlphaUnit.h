#pragma once
// TUnalpahButton: the platform's push button, used where a screen names it.

#include <QPushButton>

class TUnalpahButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
};
