#pragma once
// The factories of the frame settings dialog's cards, one per kind. Each kind's card lives in
// its own file, so a card can be replaced without touching the dialog.
namespace korva {

class TForm2;
class TFrameCard;

TFrameCard* CreateContourCard(TForm2& form); // Card1, card index 0
TFrameCard* CreateParametricCard(TForm2& form); // Card2, card index 1
TFrameCard* CreateNormalCard(TForm2& form); // Card3, card index 2

} // namespace korva
