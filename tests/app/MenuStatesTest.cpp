/*
 * Checks MenuStates as a plain function from four flags to twelve enabled states against a table
 * of cases. SCOPED_TRACE labels each case, so a mismatch names the case it came from. In both
 * cases whose last flag is set, New, Open, Save, Preference and the other file commands are all
 * off.
 */
#include "app/MenuStates.h"

#include <gtest/gtest.h>

using namespace korva;

namespace {

TEST(MenuStates, FollowTheFlags)
{
    struct Case {
        const char* name;
        TMenuFlags flags;
        TMenuStates states;
    };
    // Order of the states: New, Open, Save, SaveAs, ImportData, Copy, SelectAll, Redraw,
    // FrameSetting, Data, Preference, Export.
    const Case cases[] = {
        {"fresh start", {}, {true, true, false, true, true, false, false, false, false, false, true, false}},
        {"modified", {false, true, false, false},
            {true, true, true, true, true, false, false, false, false, false, true, false}},
        {"data and a complete page", {true, false, true, false},
            {true, true, false, true, true, true, true, true, true, true, true, true}},
        {"page build running", {false, true, true, true},
            {false, false, false, false, false, false, false, false, false, false, false, false}},
        {"finished page during a build", {true, true, true, true},
            {false, false, false, false, false, true, true, false, false, false, false, true}},
    };
    // Each whole row of twelve states is compared at once, so one mismatch fails the row under the
    // name of its case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuStates(c.flags), c.states);
    }
}

} // namespace
