// Placeholder of the parametric card until its controls land: it keeps the frame's block as it is.
#include "dialogs/ui/FrameCards.h"
#include "dialogs/ui/TForm2.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korva {

namespace {

class TParametricCardPlaceholder final : public TFrameCard {
public:
    explicit TParametricCardPlaceholder(TForm2& form)
        : TFrameCard(form)
    {
        setObjectName(QStringLiteral("ParametricCard"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Parametric card"), this), 0, Qt::AlignCenter);
    }
    void Display(RFrameSetting&) override { }
    void Store(RFrameSetting&) override { }
};

} // namespace

TFrameCard* CreateParametricCard(TForm2& form) { return new TParametricCardPlaceholder(form); }

} // namespace korva
