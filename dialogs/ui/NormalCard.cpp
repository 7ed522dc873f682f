// Placeholder of the normal card until its controls land: it keeps the frame's block as it is.
#include "dialogs/ui/FrameCards.h"
#include "dialogs/ui/TForm2.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korva {

namespace {

class TNormalCardPlaceholder final : public TFrameCard {
public:
    explicit TNormalCardPlaceholder(TForm2& form)
        : TFrameCard(form)
    {
        setObjectName(QStringLiteral("NormalCard"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Normal card"), this), 0, Qt::AlignCenter);
    }
    void Display(RFrameSetting&) override { }
    void Store(RFrameSetting&) override { }
};

} // namespace

TFrameCard* CreateNormalCard(TForm2& form) { return new TNormalCardPlaceholder(form); }

} // namespace korva
