// The standard build's window as drawn: with the real-signal group hidden and the groups below
// it moved up, every caption still fits its control and no frame line runs through a control.
#include "support/window_fixture.h"
#include "support/window_looks.h"

namespace {

class StandardLooksTest : public WindowFixture {};

TEST_F(StandardLooksTest, EveryPartOfTheWindowAsDrawn) {
    ExpectTheWindowAsDrawn(CreateForm());
}

}  // namespace
