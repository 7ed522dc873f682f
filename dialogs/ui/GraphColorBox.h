#pragma once
// Colour boxes of the settings dialogs: the ten graph colours, without names.
namespace korva {

class TColorBox;

// Empties the box and lists graph colour i (0 to 9) as entry i; selects nothing.
void FillGraphColors(TColorBox* box);

} // namespace korva
