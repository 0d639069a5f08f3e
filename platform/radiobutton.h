// Radio buttons set by the program.
#pragma once

class QRadioButton;

// Selecting runs its action before the call returns (and rethrows what the action raised);
// clearing lifts the exclusivity of its group for that call and runs nothing.
void SetChecked(QRadioButton* radio, bool checked);
