#include "app/features/compose/compose_center.h"

#include <gtest/gtest.h>

using plix::app::ComposeCenter;

namespace {

TEST(ComposeCenterTest, EnterSendsOnlyWithoutShiftAndOutsideAComposition) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool composing;
        bool sends;
    };
    const Case cases[] = {
        {Qt::Key_Return, Qt::NoModifier, false, true},
        {Qt::Key_Enter, Qt::KeypadModifier, false, true},
        {Qt::Key_Return, Qt::ShiftModifier, false, false},
        {Qt::Key_Return, Qt::NoModifier, true, false},
        {Qt::Key_A, Qt::NoModifier, false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ComposeCenter::shouldSendOnEnter(c.key, int(c.modifiers), c.composing), c.sends) << c.key;
}

} // namespace
