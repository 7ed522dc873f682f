// Placeholder of the contour card until its controls land: it keeps the frame's block as it is.
#include "dialogs/ui/FrameCards.h"
#include "dialogs/ui/TForm2.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korva {

namespace {

class TContourCardPlaceholder final : public TFrameCard {
public:
    explicit TContourCardPlaceholder(TForm2& form)
        : TFrameCard(form)
    {
        setObjectName(QStringLiteral("ContourCard"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Contour card"), this), 0, Qt::AlignCenter);
    }
    void Display(RFrameSetting&) override { }
    void Store(RFrameSetting&) override { }
};

} // namespace

TFrameCard* CreateContourCard(TForm2& form) { return new TContourCardPlaceholder(form); }

} // namespace korva
